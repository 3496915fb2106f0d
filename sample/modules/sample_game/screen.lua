-- The game screen: the map with the player in its centre, a minimap, health
-- and mana bars, a console that shows what is said and sends what is typed,
-- and a logout button. Arrows walk, Ctrl+arrows turn, Enter talks. A held
-- arrow walks at the player's speed: a step starts only when the player may
-- walk, and the newest arrow pressed meanwhile is kept (one, not a queue)
-- and taken when the step ends. Spoken lines also stand over the speaker.
local KeyEnter = 5
local KeyEscape = 1
local CtrlModifier = 1
local Directions = { [14] = 0, [17] = 1, [15] = 2, [16] = 3 } -- up, right, down, left: north, east, south, west
local ConsoleLines = 6
local RefreshInterval = 100
local AllowPreWalk = 122
-- While a step waits for its time or its answer, the kept arrow is tried again this often.
local WalkRetryInterval = 20
-- A step sent without a pre-walk waits this long at most for the server's answer.
local MaxAnswerWait = 1000
-- A kept arrow that could not be taken for this long is dropped, so that no
-- key walks the player long after it was let go.
local MaxKeepTime = 2000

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
-- Fifteen by eleven squares, the player in the middle one; the zoom of 11
-- rows lets the map keep that shape inside the panel, so no square is cut.
map:setVisibleDimension({ width = 15, height = 11 })
map:setZoom(11)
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

-- Walking. The kept direction is nil when no arrow waits; a step sent
-- without a pre-walk holds the next one back until the server answers it
-- (a move, or a refusal), or until MaxAnswerWait has passed.
local keptDirection
local keptAt = 0
local answerDue = 0
local retryEvent

local function stopWalking()
  keptDirection = nil
  answerDue = 0
  if retryEvent then
    retryEvent:cancel()
    retryEvent = nil
  end
end

local takeKeptDirection
local function retryLater()
  if not retryEvent then
    retryEvent = g_dispatcher.scheduleEvent(function()
      retryEvent = nil
      takeKeptDirection()
    end, WalkRetryInterval)
  end
end

takeKeptDirection = function()
  local direction = keptDirection
  local player = g_game.getLocalPlayer()
  if not direction or not g_game.isOnline() or not player then return end
  local now = g_clock.millis()
  if now < answerDue or not player:canWalk(false) then
    if now - keptAt > MaxKeepTime then
      keptDirection = nil
    else
      retryLater()
    end
    return
  end
  keptDirection = nil
  -- Shown at once where the game allows it; the server confirms or refuses.
  local preWalked = false
  if g_game.getFeature(AllowPreWalk) and not player:isWalking() then
    local to = player:getPosition()
    local offset = ({ [0] = { 0, -1 }, [1] = { 1, 0 }, [2] = { 0, 1 }, [3] = { -1, 0 } })[direction]
    local tile = to and g_map.getTile({ x = to.x + offset[1], y = to.y + offset[2], z = to.z })
    if tile and tile:isWalkable(false) then
      player:preWalk(direction)
      preWalked = true
    end
  end
  if g_game.walk(direction) then
    if not preWalked then answerDue = g_clock.millis() + MaxAnswerWait end
    SampleGame.playSound("step")
  end
end

local function keepDirection(direction)
  keptDirection = direction
  keptAt = g_clock.millis()
  takeKeptDirection()
end

-- The server's answer to a step, and the end of one, free the kept arrow.
local function watchPlayer(player)
  player.onPositionChange = function()
    answerDue = 0
    takeKeptDirection()
  end
  player.onCancelWalk = function()
    answerDue = 0
    takeKeptDirection()
  end
  player.onWalkFinish = function()
    takeKeptDirection()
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
  stopWalking()
  watchPlayer(g_game.getLocalPlayer())
  if SampleGame.maxFps then g_app.setMaxFps(SampleGame.maxFps) end
  SampleGame.lastLoginError = nil
  map:followCreature(g_game.getLocalPlayer())
  say("game screen shown for " .. g_game.getCharacterName())
  if not refreshEvent then
    refresh()
    refreshEvent = g_dispatcher.cycleEvent(refresh, RefreshInterval)
  end
end

g_game.onGameEnd = function()
  screen:hide()
  stopWalking()
  if refreshEvent then
    refreshEvent:cancel()
    refreshEvent = nil
  end
  say("left the game")
  -- A server that refuses the game tells why before it closes: that text
  -- stays, not the end of the connection that follows it.
  local error = SampleGame.connectionError
  SampleGame.showLogin(loggingOut and "Logged out." or SampleGame.lastLoginError or
    ("The server ended the game" .. (error and (": " .. error) or ".")))
  loggingOut = false
  SampleGame.connectionError = nil
  SampleGame.lastLoginError = nil
end

g_game.onTalk = function(name, level, mode, text, channel, position)
  addLine(name .. ": " .. text)
  SampleGame.showSpoken(name, mode, text, position)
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

-- Keys the screen takes while the talk field is not being typed in: an
-- arrow's press and its repeats keep its direction; a turn is sent once a
-- press, its repeats ignored.
local function arrowPressed(keyCode, modifiers, autoRepeatTicks)
  if not screen:isVisible() or typing then return false end
  local direction = Directions[keyCode]
  if not direction then return false end
  if bit.band(modifiers, CtrlModifier) ~= 0 then
    if autoRepeatTicks == 0 then g_game.turn(direction) end
  else
    keepDirection(direction)
  end
  return true
end

-- Enter starts a line on its press, so that the same press is not taken as
-- the end of it.
screen.onKeyPress = function(self, keyCode, modifiers, autoRepeatTicks)
  if arrowPressed(keyCode, modifiers, autoRepeatTicks or 0) then return true end
  if keyCode ~= KeyEnter or typing then return false end
  typing = true
  consolePanel:focus()
  talkField:focus()
  return true
end
