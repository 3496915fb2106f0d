-- Logs what the sample loaded once everything is in, and when it ends.
g_app.onRun = function()
  for _, module in ipairs(g_modules.getModules()) do
    if module:isLoaded() then
      g_logger.info("sample: loaded module " .. module:getName())
    end
  end
  g_logger.info("sample: running until the window is closed")
end

g_app.onTerminate = function()
  g_logger.info("sample: window closed, shutting down")
end
