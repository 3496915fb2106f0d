-- Pictures of the island on the minimap. The packs made with the sample's
-- assets ("/mapimg/", listed in its index.txt) are put in the imagery cache
-- when it lacks them and loaded there, one floor per dispatcher event; a
-- floor that fails keeps the classic minimap.
local say = SampleGame.say
local IndexFile = "/mapimg/index.txt"
local CacheFolder = "/cache/mapimg"
local DatRetryDelay = 2000

local function readIndex()
  if not g_resources.fileExists(IndexFile) then return nil end
  local index = { floors = {} }
  for line in g_resources.readFileContents(IndexFile):gmatch("[^\n]+") do
    local kind, rest = line:match("^(%a+) (.+)$")
    if kind == "map" or kind == "dat" then
      index[kind] = rest
    elseif kind == "floor" then
      local z, file, sha, size = rest:match("^(%d+) (%S+) (%x+) (%d+)$")
      if z then
        index.floors[#index.floors + 1] = { z = tonumber(z), file = file, sha = sha, size = tonumber(size) }
      end
    end
  end
  if not index.map or not index.dat then return nil end
  return index
end

-- The pack from the sample's assets into the cache; the store checks it again.
local function cachePack(floor)
  if not g_resources.makeDir(CacheFolder) then return false end
  local bytes = g_resources.readFileContents("/mapimg/" .. floor.file)
  return bytes ~= nil and g_resources.writeFileContents(CacheFolder .. "/" .. floor.file, bytes)
end

local index
local function loadFloor(i)
  local floor = index.floors[i]
  if not floor then return end
  local store = g_mapImageryStore
  local status = store.verify(floor.z, floor.file, floor.sha, floor.size)
  -- A damaged copy was deleted by the check: copy it again.
  if (status == "missing" or status == "size" or status == "hash") and cachePack(floor) then
    status = store.verify(floor.z, floor.file, floor.sha, floor.size)
  end
  if status == "ok" then
    status = store.load(floor.z, floor.file, floor.sha, floor.size, index.map, index.dat)
    if status == "dat" then
      g_dispatcher.scheduleEvent(function() loadFloor(i) end, DatRetryDelay)
      return
    end
  end
  say("imagery of floor " .. floor.z .. ": " .. status)
  if status == "datmismatch" then
    -- Built for other item types: the classic minimap for the rest of the run.
    g_mapImagery.setEnabled(false)
    return
  end
  g_dispatcher.addEvent(function() loadFloor(i + 1) end)
end

if SampleGame.assetsLoaded then
  index = readIndex()
  if index then
    local keep = {}
    for _, floor in ipairs(index.floors) do keep[#keep + 1] = floor.file end
    g_mapImageryStore.prune(keep)
    g_mapImagery.setEnabled(true)
    g_dispatcher.addEvent(function() loadFloor(1) end)
  else
    say("no island imagery in the assets")
  end
end
