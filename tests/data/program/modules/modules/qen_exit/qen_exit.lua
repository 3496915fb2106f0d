g_logger.info('load qen_exit')
g_app.onRun = function()
  g_logger.info('qen_exit calls g_app.exit')
  g_app.exit()
end
