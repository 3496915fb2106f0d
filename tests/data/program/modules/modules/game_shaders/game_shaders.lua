g_logger.info('load game_shaders')
