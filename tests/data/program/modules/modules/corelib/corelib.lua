g_logger.info('load corelib')
