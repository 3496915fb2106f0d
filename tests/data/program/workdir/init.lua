-- Start-up script of the program tests; QEN_TEST_MODE picks the run:
--   exit    leaves through g_app.exit after two frame-rate reports
--   refuse  refuses the first close, then leaves two reports later
--   close   accepts a close
local mode = os.getenv("QEN_TEST_MODE") or "exit"
local reports = 0
local reportsAtClose = nil

local function say(text)
  print(text)
  io.stdout:flush()
end

g_app.setName("Quennith")
g_app.setCompactName("quennith")

g_app.onRun = function() say("onRun") end
g_app.onExit = function() say("onExit") end
g_app.onTerminate = function() say("onTerminate") end

g_app.onClose = function()
  say("onClose")
  if mode == "refuse" then
    reportsAtClose = reports
    return true
  end
end

g_app.onFps = function(fps)
  reports = reports + 1
  say("onFps " .. fps .. " running " .. tostring(g_app.isRunning()))
  if mode == "exit" and reports >= 2 then
    g_app.exit()
  elseif mode == "refuse" and reportsAtClose and reports >= reportsAtClose + 2 then
    g_app.exit()
  end
end

say("init.lua ran")
