-- The connection panel: sends the message field as one framed message to
-- the host and port of the settings ("connection-host", "connection-port"
-- in config.kvml of the write directory) and shows the answer, or the error
-- when there is no answer.
local DefaultHost = "127.0.0.1"
local DefaultPort = 7171

local window = SampleMain and SampleMain.window
if not window then
  return
end

local function say(text)
  g_logger.info("sample: " .. text)
end

local settings = g_settings or g_configs.getSettings()
local function setting(key)
  local value = settings and settings:getValue(key) or ""
  return value ~= "" and value or nil
end

local host = setting("connection-host") or DefaultHost
local port = DefaultPort
local portText = setting("connection-port")
local portError
if portText then
  local number = tonumber(portText)
  if number and number == math.floor(number) and number >= 1 and number <= 65535 then
    port = number
  else
    portError = "connection-port '" .. portText .. "' is not a port from 1 to 65535"
    g_logger.error("sample: " .. portError .. ", using " .. DefaultPort)
  end
end

local panel = window:getChildById("connectionPanel")
local target = panel:getChildById("connectionTarget")
local messageField = panel:getChildById("messageField")
local sendButton = panel:getChildById("sendButton")
local answer = panel:getChildById("answerLabel")
target:setText("Peer " .. host .. ":" .. port)
if portError then
  answer:setText("Settings: " .. portError)
end

local protocol
local function send()
  if protocol then
    protocol:disconnect()
  end
  local text = messageField:getText()
  local current = Protocol.create()
  protocol = current
  answer:setText("Connecting to " .. host .. ":" .. port .. " ...")
  current.onConnect = function(self)
    local message = OutputMessage.create()
    message:addString(text)
    self:send(message, false)
    self:recv()
    say("sent '" .. text .. "' to " .. host .. ":" .. port)
  end
  current.onRecv = function(self, input)
    local reply = input:getString()
    answer:setText("Answer: " .. reply)
    say("answer '" .. reply .. "'")
    self:disconnect()
  end
  current.onError = function(self, message, code)
    if protocol ~= self then return end
    answer:setText("Error: " .. message)
    say("connection error '" .. message .. "'")
    self:disconnect()
  end
  current:connect(host, port)
end

sendButton.onClick = function()
  send()
  return true
end
messageField.onKeyPress = function(self, keyCode)
  if keyCode == 5 then -- Enter
    send()
    return true
  end
  return false
end

SampleMain.reportConnection = function()
  say("connection panel shows '" .. answer:getText() .. "'")
end
