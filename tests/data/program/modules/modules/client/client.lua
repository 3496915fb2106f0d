clientState = 'kept in the sandbox'
g_logger.info('load client ' .. tostring(rawget(_G, 'clientState')))
