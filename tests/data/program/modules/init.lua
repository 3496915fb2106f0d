-- Start-up script of the module run: names the application, sets up the
-- write directory and the log file, adds the styles and settings where
-- their engines are present, then discovers the modules and loads them by
-- priority.
g_app.setName("Quennith")
g_app.setCompactName("quennith")

if g_resources.setupUserWriteDir(g_app.getCompactName() .. "/") then
  g_logger.setLogFile(g_resources.getWriteDir() .. "/" .. g_app.getCompactName() .. ".log")
else
  g_logger.error("Unable to set up the write directory; no log file")
end

if g_html then
  g_html.addGlobalStyle("/data/styles/html.css")
  g_html.addGlobalStyle("/data/styles/custom.css")
end

if g_configs then
  g_settings = g_configs.loadSettings("/config.kvml")
end

-- A loose release keeps its modules in the work directory's modules folder.
if not g_resources.isPackaged() then
  local workDir = g_resources.getWorkDir()
  if workDir:sub(-1) ~= "/" then workDir = workDir .. "/" end
  g_resources.addSearchPath(workDir .. "modules", true)
end

g_modules.discoverModules()

-- Libraries and the start-up module.
g_modules.autoLoadModules(99)
g_modules.ensureModuleLoaded("corelib")
g_modules.ensureModuleLoaded("gamelib")
g_modules.ensureModuleLoaded("modulelib")
g_modules.ensureModuleLoaded("startup")

g_modules.autoLoadModules(999)
g_modules.ensureModuleLoaded("game_shaders")

-- The client and its interface.
g_modules.autoLoadModules(499)
g_modules.ensureModuleLoaded("client")
g_modules.autoLoadModules(999)
g_modules.ensureModuleLoaded("game_interface")

-- The product's own modules.
g_modules.autoLoadModules(9999)
