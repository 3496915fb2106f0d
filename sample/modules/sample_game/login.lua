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
local EndOfStream = 2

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
  -- Back from the characters or the game, the keys must come here again.
  loginWindow:focus()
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
  -- A refused login whose server has not closed yet gives way to this one.
  if g_game.isLogging() then g_game.cancelLogin() end
  -- The world's own host and port, as the list names them.
  local ok, problem = pcall(g_game.loginWorld, account.number, account.password, c.world, c.host or account.host, c.port, c.name, "", "")
  if not ok then
    g_logger.warning("sample: the game login did not start: " .. tostring(problem))
    showLogin("The game login did not start.")
  end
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

-- The account login (accountlogin.lua); the answer is the character list.
local AccountLogin = SampleGame.AccountLogin
local protocol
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
  if #password > AccountLogin.maxPasswordLength() then
    setStatus("The password is longer than " .. AccountLogin.maxPasswordLength() .. " characters.")
    return
  end
  remember(number, host, port)
  account = { number = number, password = password, host = host }
  if protocol then protocol:disconnect() end
  local current = Protocol.create()
  protocol = current
  setStatus("Connecting to " .. host .. ":" .. port .. " ...")
  current.onConnect = function(self)
    AccountLogin.send(self, number, password)
  end
  current.onRecv = function(self, message)
    if protocol ~= self then return end
    local list, problem = AccountLogin.read(message)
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
  current.onError = function(self, message, code)
    if protocol ~= self then return end
    self:disconnect()
    protocol = nil
    -- A server that does not take the login closes without a word.
    setStatus(code == EndOfStream and "The server closed the connection without an answer." or ("Could not connect: " .. message))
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

-- In the game the refusal is kept for the login window, which shows it
-- once the game has ended.
g_game.onLoginError = function(message)
  if g_game.isOnline() then
    SampleGame.lastLoginError = message
    say("the server refused: " .. message)
  else
    showLogin(message)
  end
end
-- In the game the screen shows the error once the game has ended. Before
-- it, a server that refuses the login may just close: the end of the
-- stream is all the client hears then.
g_game.onConnectionError = function(message, code)
  if g_game.isOnline() then
    SampleGame.connectionError = message
  elseif code == EndOfStream then
    showLogin("The server closed the connection before the game began.")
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
  return previous and previous(self, keyCode, modifiers) or false
end

if SampleGame.serverHost then
  showLogin()
end
