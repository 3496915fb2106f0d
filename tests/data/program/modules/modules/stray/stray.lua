g_logger.info('load stray')
