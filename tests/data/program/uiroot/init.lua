-- Shows one KVUI panel over the whole window; its handlers report a click
-- and a key, and the key ends the run.
local function say(text)
  print(text)
  io.stdout:flush()
end

g_app.setName("Quennith")
g_app.setCompactName("quennith")

local panel = g_ui.displayUI("panel")
if not panel then
  say("no panel")
  g_app.exit()
  return
end

panel.onClick = function(self, pos)
  say("clicked " .. self:getId())
  return true
end
local function onKey(self, keyCode)
  say("key down " .. keyCode)
  g_app.exit()
  return true
end
panel.onKeyDown = onKey
g_ui.getRootWidget().onKeyDown = onKey

g_app.onRun = function() say("ready " .. panel:getId()) end
