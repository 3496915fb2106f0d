-- Start-up script of the sample: names the application, opens the log in
-- the write directory, then discovers the modules under modules/ and loads
-- them by priority. Each module shows one part of the engine.
g_app.setName("Quennith")
g_app.setCompactName("quennith")

if g_resources.setupUserWriteDir(g_app.getCompactName() .. "/") then
  g_logger.setLogFile(g_resources.getWriteDir() .. "/" .. g_app.getCompactName() .. ".log")
else
  g_logger.warning("sample: no write directory, so no log file")
end

-- Pages get the usual element defaults before their own styles.
if g_html then
  g_html.addGlobalStyle("/data/styles/html.css")
end

if g_configs then
  g_settings = g_configs.loadSettings("/config.kvml")
end

local workDir = g_resources.getWorkDir()
if workDir:sub(-1) ~= "/" then workDir = workDir .. "/" end
g_resources.addSearchPath(workDir .. "modules", true)
-- The sample's TrueType texts use the system's DejaVu fonts (fonts-dejavu-core).
g_resources.addSearchPath("/usr/share/fonts/truetype/dejavu", true)

g_modules.discoverModules()
g_modules.autoLoadModules(9999)
