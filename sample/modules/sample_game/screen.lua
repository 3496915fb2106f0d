-- The game screen: the map with the player in its centre, a minimap, health
-- and mana bars, a console that shows what is said and sends what is typed,
-- and a logout button. Arrows walk, Ctrl+arrows turn, Enter talks.
local KeyEnter = 5
local KeyEscape = 1
local CtrlModifier = 1
local Directions = { [14] = 0, [17] = 1, [15] = 2, [16] = 3 } -- up, right, down, left: north, east, south, west
local ConsoleLines = 6
local RefreshInterval = 100

local say = SampleGame.say
local root = g_ui.getRootWidget()
if not g_ui.importStyle("/modules/sample_game/screen.kvui", false) then
  g_logger.error("sample: the game screen did not load")
  return
end
local screen = g_ui.createWidget("GameScreen", root)
screen:hide()
local map = screen:getChildById("gameMapPanel")
local side = screen:getChildById("sidePanel")
local minimap = side:getChildById("minimap")
local healthBar = side:getChildById("healthBar")
local manaBar = side:getChildById("manaBar")
local consolePanel = screen:getChildById("consolePanel")
local consoleText = consolePanel:getChildById("consoleText")
local talkField = consolePanel:getChildById("talkField")
-- Fifteen by eleven squares, the player in the middle one.
map:setVisibleDimension({ width = 15, height = 11 })
-- Four pixels a square: the island fits the minimap.
minimap:setZoom(2)
healthBar:getChildById("fill"):setBackgroundColor("#c03030ff")
manaBar:getChildById("fill"):setBackgroundColor("#3050d0ff")

-- Keys walk until Enter starts a line; the next Enter sends it.
local typing = false
local loggingOut = false
-- The first text message of a game is the server's welcome.
local welcomed = false
local function stopTyping()
  typing = false
  map:focus()
end

local lines = {}
local function addLine(text)
  lines[#lines + 1] = text
  if #lines > ConsoleLines then table.remove(lines, 1) end
  consoleText:setText(table.concat(lines, "\n"))
  say("console shows '" .. text .. "'")
end

local function setBar(bar, value, most)
  local width = bar:getWidth() - 2
  local part = most > 0 and math.floor(width * math.max(0, math.min(value, most)) / most) or 0
  bar:getChildById("fill"):setWidth(tostring(part))
  bar:getChildById("value"):setText(value .. " / " .. most)
end

-- The bars and the minimap follow the player a few times a second, on one
-- cycle for the whole game: an event scheduled anew each time would leave
-- one behind for the garbage collector every tenth of a second.
local refreshEvent
local lastPosition
local function refresh()
  local player = g_game.getLocalPlayer()
  if not g_game.isOnline() or not player then return end
  setBar(healthBar, player:getHealth(), player:getMaxHealth())
  setBar(manaBar, player:getMana(), player:getMaxMana())
  -- Nil until the first map description places the player.
  local position = player:getPosition()
  local text = position and (position.x .. " " .. position.y .. " " .. position.z)
  if text and text ~= lastPosition then
    lastPosition = text
    minimap:setCameraPosition(position)
    say("player at " .. text)
  end
end

g_game.onGameStart = function()
  lines = {}
  welcomed = false
  consoleText:setText("")
  talkField:setText("")
  lastPosition = nil
  screen:show()
  screen:raise()
  screen:focus()
  stopTyping()
  map:followCreature(g_game.getLocalPlayer())
  say("game screen shown for " .. g_game.getCharacterName())
  if not refreshEvent then
    refresh()
    refreshEvent = g_dispatcher.cycleEvent(refresh, RefreshInterval)
  end
end

g_game.onGameEnd = function()
  screen:hide()
  if refreshEvent then
    refreshEvent:cancel()
    refreshEvent = nil
  end
  say("left the game")
  local error = SampleGame.connectionError
  SampleGame.showLogin(loggingOut and "Logged out." or
    ("The server ended the game" .. (error and (": " .. error) or ".")))
  loggingOut = false
  SampleGame.connectionError = nil
end

g_game.onTalk = function(name, level, mode, text)
  addLine(name .. ": " .. text)
end
g_game.onTextMessage = function(mode, text)
  addLine(text)
  if not welcomed then
    welcomed = true
    SampleGame.playSound("chime")
  end
end

local function talk()
  local text = talkField:getText()
  talkField:setText("")
  if text ~= "" then
    g_game.talk(text)
    say("said '" .. text .. "'")
  end
  stopTyping()
end
talkField.onKeyPress = function(self, keyCode)
  if keyCode == KeyEnter then
    talk()
    return true
  elseif keyCode == KeyEscape then
    self:setText("")
    stopTyping()
    return true
  end
  return false
end

side:getChildById("logoutButton").onClick = function()
  loggingOut = true
  g_game.safeLogout()
  return true
end

-- Keys the screen takes while the talk field is not being typed in.
SampleGame.onKeyDown = function(keyCode, modifiers)
  if not screen:isVisible() or typing then return false end
  local direction = Directions[keyCode]
  if direction then
    if bit.band(modifiers, CtrlModifier) ~= 0 then
      g_game.turn(direction)
    elseif g_game.walk(direction) then
      SampleGame.playSound("step")
    end
    return true
  end
  return false
end

-- Enter starts a line on its press, so that the same press is not taken as
-- the end of it.
screen.onKeyPress = function(self, keyCode)
  if keyCode ~= KeyEnter or typing then return false end
  typing = true
  consolePanel:focus()
  talkField:focus()
  return true
end
