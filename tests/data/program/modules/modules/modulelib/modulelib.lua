g_logger.info('load modulelib')
