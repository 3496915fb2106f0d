-- A start-up script that never returns.
g_app.setName("Quennith")
g_app.setCompactName("quennith")
if g_resources.setupUserWriteDir(g_app.getCompactName() .. "/") then
  g_logger.setLogFile(g_resources.getWriteDir() .. "/" .. g_app.getCompactName() .. ".log")
end
g_logger.info("busy: start")
while true do end
