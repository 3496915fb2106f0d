-- Start-up script of the log tests: the log file in the write directory,
-- a line at each stage, and a run until the window is closed.
g_app.setName("Quennith")
g_app.setCompactName("quennith")

if g_resources.setupUserWriteDir(g_app.getCompactName() .. "/") then
  g_logger.setLogFile(g_resources.getWriteDir() .. "/" .. g_app.getCompactName() .. ".log")
else
  g_logger.warning("logged: no write directory, so no log file")
end

g_logger.info("logged: start-up script ran")
g_app.onRun = function() g_logger.info("logged: running until closed") end
g_app.onTerminate = function() g_logger.info("logged: shutting down") end
