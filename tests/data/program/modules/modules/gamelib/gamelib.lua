g_logger.info('load gamelib')
