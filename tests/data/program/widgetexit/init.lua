-- Leaves the program with widgets in the map's table of attached widgets:
-- information widgets of script creatures (on the map and off it), widgets
-- attached to items and tiles, live ones and ones destroyed before and after
-- they were given, and a destroyed map widget attached to an item.
local function say(text)
  print(text)
  io.stdout:flush()
end

g_app.setName("Quennith")
g_app.setCompactName("quennith")

local kept = {}
local function keep(object)
  kept[#kept + 1] = object
  return object
end

local at = { x = 100, y = 100, z = 7 }
for i = 1, 8 do
  local creature = keep(Creature.create())
  local information = UIWidget.create()
  creature:setWidgetInformation(information)
  if i % 2 == 0 then
    g_map.addThing(creature, { x = at.x + i, y = at.y, z = at.z }, -1)
  end
  if i % 3 == 0 then
    information:destroy()
  end
  local badge = UIWidget.create()
  creature:attachWidget(badge)
  if i % 4 == 0 then
    badge:destroy()
  end
  local early = UIWidget.create()
  early:destroy()
  creature:setWidgetInformation(early)
  creature:attachWidget(early)
end

for i = 1, 4 do
  local item = keep(Item.create(0))
  local label = UIWidget.create()
  item:attachWidget(label)
  local map = UIMap.create()
  item:attachWidget(map)
  map:destroy()
  if i % 2 == 0 then
    label:destroy()
  end
end

local tile = g_map.getTile(at)
if tile then
  tile:attachWidget(UIWidget.create())
end

say("widgets attached")
-- Leaves once the loops have drawn with the widgets in place. The engine
-- holds callbacks weakly: a global keeps this one until it runs.
function widgetexitLeave()
  say("widgetexit leaves")
  g_app.exit()
end
g_dispatcher.scheduleEvent(widgetexitLeave, 300)
