g_logger.info('load phone')
