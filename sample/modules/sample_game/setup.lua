-- The game's shared state: the start-up options that name an asset folder,
-- a server and its key, and the client-772 thing types loaded from there.
-- Started by scripts/run.sh the options read
--   --sample-assets=DIR --sample-server=HOST:PORT --sample-server-rsa=N:E
local Version = 772
-- The features a 772 server speaks: ping, message statements, an encrypted
-- login packet, two-byte levels and soul. Servers of one version differ: a
-- "game-features" line of numbers in config.kvml replaces the list.
local DefaultFeatures = { 24, 45, 63, 78, 79 }
local LastFeature = 137

SampleGame = {}

local function say(text)
  g_logger.info("sample: " .. text)
end
SampleGame.say = say

local function option(name)
  return g_app.getStartupOptions():match("%-%-" .. name:gsub("%-", "%%-") .. "=(%S+)")
end

local server = option("sample-server")
if server then
  local host, port = server:match("^(.+):(%d+)$")
  SampleGame.serverHost = host
  SampleGame.serverPort = tonumber(port)
end
local key = option("sample-server-rsa")
if key then
  local n, e = key:match("^(%d+):(%d+)$")
  if n then
    g_crypt.rsaSetPublicKey(n, e)
  else
    g_logger.error("sample: --sample-server-rsa wants N:E in decimal")
  end
end

-- The map's names and texts in the fonts that data/setup.kvml names.
g_gameConfig.loadFonts()

-- The numbers of the "game-features" setting, or nil and why not.
local function configuredFeatures()
  local settings = g_settings or g_configs.getSettings()
  if not settings then return nil end
  local text = settings:getValue("game-features")
  if text == "" then text = table.concat(settings:getList("game-features"), " ") end
  if text:match("^[%s,]*$") then return nil end
  local list = {}
  for word in text:gmatch("[^%s,]+") do
    local number = tonumber(word)
    if not number or number ~= math.floor(number) or number < 0 or number > LastFeature then
      return nil, "'" .. word .. "' is no feature number (0 to " .. LastFeature .. ")"
    end
    list[#list + 1] = number
  end
  return list
end

local Features = DefaultFeatures
local configured, problem = configuredFeatures()
if configured then
  Features = configured
  say("game features from the settings: " .. table.concat(Features, " "))
elseif problem then
  g_logger.error("sample: game-features in config.kvml: " .. problem .. "; the default features are on")
end

-- The frame limit in the game: "max-fps" in config.kvml, 0 for none.
local DefaultMaxFps = 60
local MostMaxFps = 1000
local function configuredMaxFps()
  local settings = g_settings or g_configs.getSettings()
  local text = settings and settings:getValue("max-fps") or ""
  if text:match("^%s*$") then return DefaultMaxFps end
  local number = tonumber(text)
  if not text:match("^%s*%d+%s*$") or not number or number > MostMaxFps then
    g_logger.error("sample: max-fps in config.kvml: '" .. text .. "' is no number from 0 to " .. MostMaxFps ..
      "; the limit stays " .. DefaultMaxFps)
    return DefaultMaxFps
  end
  return number
end
SampleGame.maxFps = configuredMaxFps()

g_gameConfig.setLastSupportedVersion(Version)
g_game.setClientVersion(Version)
g_game.setProtocolVersion(Version)
for _, feature in ipairs(Features) do
  g_game.enableFeature(feature)
end

local assets = option("sample-assets")
if assets then
  g_resources.addSearchPath(assets, true)
end
if g_resources.fileExists("/things/772/sample.dat") then
  if g_things.loadDat("/things/772/sample.dat") and g_sprites.loadSpr("/things/772/sample.spr") then
    say("loaded the thing types and sprites of client " .. Version)
    SampleGame.assetsLoaded = true
  else
    g_logger.error("sample: the thing types in " .. (assets or "the work directory") .. " did not load")
  end
else
  say("no game assets (start with scripts/run.sh, or pass --sample-assets=DIR)")
end
