-- The test card itself is drawn by the engine while no interface exists.
-- With QEN_SCREENSHOT set, the window is saved under that name once frames
-- have been drawn, and the client leaves after the next report.
local shot = os.getenv("QEN_SCREENSHOT")
if shot and shot ~= "" then
  local reports = 0
  g_app.onFps = function()
    reports = reports + 1
    if reports == 2 then
      g_app.doScreenshot(shot)
    elseif reports >= 3 then
      g_app.exit()
    end
  end
end
