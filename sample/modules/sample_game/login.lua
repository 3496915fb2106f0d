-- The login window (account, password, host, port) and the account's
-- character list. The account, host and port are remembered in config.kvml
-- of the write directory; the password never is. A server named at start-up
-- (scripts/run.sh) opens the window at once and fills in its host and port;
-- otherwise F3 opens it.
local DefaultHost = "127.0.0.1"
local DefaultPort = 7171
local KeyEnter = 5
local KeyTab = 2
local KeyUp = 14
local KeyDown = 15
local KeyF3 = 130
local AccountLoginOpcode = 1
local CharacterListOpcode = 0x64
local MotdOpcode = 0x14
local ErrorOpcode = 0x0A

local say = SampleGame.say
local root = g_ui.getRootWidget()
if not g_ui.importStyle("/modules/sample_game/login.kvui", false) then
  g_logger.error("sample: the login window did not load")
  return
end
local loginWindow = g_ui.createWidget("LoginWindow", root)
local characterWindow = g_ui.createWidget("CharacterWindow", root)
loginWindow:hide()
characterWindow:hide()

local fields = {}
for _, id in ipairs({ "accountField", "passwordField", "hostField", "portField" }) do
  fields[#fields + 1] = loginWindow:getChildById(id)
end
local accountField, passwordField, hostField, portField = fields[1], fields[2], fields[3], fields[4]
local status = loginWindow:getChildById("loginStatus")
local characterList = characterWindow:getChildById("characterList")

local settings = g_settings or g_configs.getSettings()
local function setting(name)
  local value = settings and settings:getValue(name) or ""
  return value ~= "" and value or nil
end
accountField:setText(setting("login-account") or "")
hostField:setText(SampleGame.serverHost or setting("login-host") or DefaultHost)
portField:setText(tostring(SampleGame.serverPort or setting("login-port") or DefaultPort))

local function remember(account, host, port)
  if not settings then return end
  settings:setValue("login-account", account)
  settings:setValue("login-host", host)
  settings:setValue("login-port", tostring(port))
  if not settings:save() then
    g_logger.error("sample: the login settings were not saved")
  end
end

local function setStatus(text)
  status:setText(text)
  if text ~= "" then say("login window shows '" .. text .. "'") end
end

local function showLogin(text)
  characterWindow:hide()
  loginWindow:show()
  loginWindow:raise()
  setStatus(text or "")
  passwordField:setText("")
  if accountField:getText() == "" then accountField:focus() else passwordField:focus() end
  say("login window shown")
end
SampleGame.showLogin = showLogin

-- The character list: rows of buttons, the chosen one marked.
local characters = {}
local chosen = 1
local account = {}

local function mark()
  for i, row in ipairs(characterList:getChildren()) do
    local c = characters[i]
    row:setText((i == chosen and "> " or "") .. c.name .. " (" .. c.world .. ")")
  end
end

local function enter(index)
  local c = characters[index]
  if not c then return end
  characterWindow:hide()
  say("entering the game as " .. c.name)
  g_game.loginWorld(account.number, account.password, c.world, account.host, c.port, c.name, "", "")
end

local function showCharacters()
  characterList:destroyChildren()
  for i, c in ipairs(characters) do
    local row = g_ui.createWidget("CharacterRow", characterList)
    row.onClick = function()
      enter(i)
      return true
    end
  end
  chosen = 1
  mark()
  loginWindow:hide()
  characterWindow:show()
  characterWindow:raise()
  characterWindow:focus()
  say("character list shows " .. #characters .. " characters")
end

-- The account login: the client's version, then the key, account and
-- password under the server's RSA key; the answer is the character list.
local protocol
local function readAnswer(message)
  while message:getUnreadSize() > 0 do
    local opcode = message:getU8()
    if opcode == ErrorOpcode then
      return nil, message:getString()
    elseif opcode == MotdOpcode then
      message:getString()
    elseif opcode == CharacterListOpcode then
      local list = {}
      for i = 1, message:getU8() do
        list[i] = { name = message:getString(), world = message:getString(), ip = message:getU32(), port = message:getU16() }
      end
      return list
    else
      return nil, "the server answered with an unknown message " .. opcode
    end
  end
  return nil, "the server sent no character list"
end

local function login()
  local number = accountField:getText()
  local password = passwordField:getText()
  local host = hostField:getText()
  local port = tonumber(portField:getText())
  if not number:match("^%d+$") then
    setStatus("The account is a number.")
    return
  end
  if host == "" or not port or port < 1 or port > 65535 or port ~= math.floor(port) then
    setStatus("The port is a number from 1 to 65535.")
    return
  end
  remember(number, host, port)
  account = { number = number, password = password, host = host }
  if protocol then protocol:disconnect() end
  local current = Protocol.create()
  protocol = current
  setStatus("Connecting to " .. host .. ":" .. port .. " ...")
  current.onConnect = function(self)
    local message = OutputMessage.create()
    message:addU8(AccountLoginOpcode)
    message:addU16(g_game.getOs())
    message:addU16(g_game.getProtocolVersion())
    local start = message:getMessageSize()
    self:generateXteaKey()
    message:addU8(0)
    for _, word in ipairs(self:getXteaKey()) do message:addU32(word) end
    message:addU32(tonumber(number))
    message:addString(password)
    message:addPaddingBytes(g_crypt.rsaGetSize() - (message:getMessageSize() - start), 0)
    message:encryptRsa()
    self:send(message, false)
    self:enableXteaEncryption()
    self:recv()
  end
  current.onRecv = function(self, message)
    if protocol ~= self then return end
    local list, problem = readAnswer(message)
    self:disconnect()
    protocol = nil
    if not list then
      setStatus(problem)
      passwordField:setText("")
      passwordField:focus()
    elseif #list == 0 then
      setStatus("The account has no characters.")
    else
      characters = list
      showCharacters()
    end
  end
  current.onError = function(self, message)
    if protocol ~= self then return end
    self:disconnect()
    protocol = nil
    setStatus("Could not connect: " .. message)
  end
  current:connect(host, port)
end

-- Enter moves from field to field and logs in from the last one.
for i, field in ipairs(fields) do
  field.onKeyPress = function(self, keyCode)
    if keyCode == KeyEnter then
      if self == passwordField or self == portField or self == hostField then
        login()
      else
        fields[i + 1]:focus()
      end
      return true
    elseif keyCode == KeyTab then
      fields[i % #fields + 1]:focus()
      return true
    end
    return false
  end
end
loginWindow:getChildById("loginButton").onClick = function()
  login()
  return true
end
characterWindow:getChildById("backButton").onClick = function()
  showLogin()
  return true
end
characterWindow.onKeyDown = function(self, keyCode)
  if keyCode == KeyUp or keyCode == KeyDown then
    chosen = (chosen - 1 + (keyCode == KeyDown and 1 or -1)) % #characters + 1
    mark()
    return true
  elseif keyCode == KeyEnter then
    enter(chosen)
    return true
  end
  return false
end

g_game.onLoginError = function(message)
  showLogin(message)
end
-- In the game the screen shows the error once the game has ended.
g_game.onConnectionError = function(message)
  if g_game.isOnline() then
    SampleGame.connectionError = message
  else
    showLogin("Connection error: " .. message)
  end
end

-- F3 opens the window; other keys go on to the handler before this one.
local previous = root.onKeyDown
root.onKeyDown = function(self, keyCode, modifiers)
  if keyCode == KeyF3 and not g_game.isOnline() then
    showLogin()
    return true
  end
  if SampleGame.onKeyDown and SampleGame.onKeyDown(keyCode, modifiers) then
    return true
  end
  return previous and previous(self, keyCode, modifiers) or false
end

if SampleGame.serverHost then
  showLogin()
end
