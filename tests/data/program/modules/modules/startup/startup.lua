g_logger.info('load startup')
