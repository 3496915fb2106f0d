-- A screenshot asked right after a change of the interface shows the
-- change: green for the first second, then red and the screenshot, then out a second later.
g_app.setName("Quennith")
g_app.setCompactName("quennith")
g_resources.setupUserWriteDir(g_app.getCompactName() .. "/")
local root = g_ui.getRootWidget()
root:setBackgroundColor("#00ff00ff")

local reports = 0
g_app.onFps = function()
  reports = reports + 1
  if reports == 1 then
    root:setBackgroundColor("#ff0000ff")
    g_app.doScreenshot("shot.png")
    g_logger.info("screenshot asked")
  elseif reports == 2 then
    g_app.exit()
  end
end
