-- The account login of client 772 on the wire: the request, and the
-- character list or the refusal that answers it.
local RequestOpcode = 1
local CharacterListOpcode = 0x64
local MotdOpcode = 0x14
local ErrorOpcode = 0x0A
-- The RSA block: a zero, four key words, the account number and the
-- password's length before the password itself.
local BlockOverhead = 1 + 16 + 4 + 2

local AccountLogin = {}
SampleGame.AccountLogin = AccountLogin

function AccountLogin.maxPasswordLength()
  return g_crypt.rsaGetSize() - BlockOverhead
end

-- The version, the asset files' signatures in the clear (a server checks
-- them before it reads the block), then the key, account and password
-- under the server's RSA key, padded to exactly its size.
function AccountLogin.send(protocol, number, password)
  local message = OutputMessage.create()
  message:addU8(RequestOpcode)
  message:addU16(g_game.getOs())
  message:addU16(g_game.getProtocolVersion())
  message:addU32(g_things.getDatSignature())
  message:addU32(g_sprites.getSprSignature())
  message:addU32(0)
  local start = message:getMessageSize()
  protocol:generateXteaKey()
  message:addU8(0)
  for _, word in ipairs(protocol:getXteaKey()) do message:addU32(word) end
  message:addU32(tonumber(number))
  message:addString(password)
  message:addPaddingBytes(g_crypt.rsaGetSize() - (message:getMessageSize() - start), 0)
  message:encryptRsa()
  protocol:send(message, false)
  protocol:enableXteaEncryption()
  protocol:recv()
end

-- The first octet travels in the low byte; 0 names no host.
local function hostOf(ip)
  if ip == 0 then return nil end
  local octets = {}
  for i = 1, 4 do
    octets[i] = ip % 256
    ip = math.floor(ip / 256)
  end
  return table.concat(octets, ".")
end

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
        local name, world = message:getString(), message:getString()
        list[i] = { name = name, world = world, host = hostOf(message:getU32()), port = message:getU16() }
      end
      return list
    else
      return nil, "The server answered with an unknown message " .. opcode .. "."
    end
  end
  return nil, "The server sent no character list."
end

-- The characters (name, world, host or nil, port), or nil and what went wrong.
function AccountLogin.read(message)
  local ok, list, problem = pcall(readAnswer, message)
  if not ok then
    g_logger.warning("sample: unreadable account answer: " .. tostring(list))
    return nil, "The server's answer could not be read."
  end
  return list, problem
end
