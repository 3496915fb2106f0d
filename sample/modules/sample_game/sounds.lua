-- The game's two sounds, made by the asset generator: a step when the
-- player walks and a chime on the login message. Kept in memory once
-- loaded, since they are short and played often. A sound the assets do not
-- hold is named once at the start and never played.
local Sounds = { step = "/sounds/step.ogg", chime = "/sounds/chime.ogg" }

local say = SampleGame.say

local found = {}
local missing = {}
for name, file in pairs(Sounds) do
  found[name] = g_resources.fileExists(file)
  if not found[name] then missing[#missing + 1] = name end
end
table.sort(missing)
if SampleGame.assetsLoaded and #missing > 0 then
  say("sounds not found, so not played: " .. table.concat(missing, " "))
end

if SampleGame.assetsLoaded and g_sounds.isAudioEnabled() then
  for name, file in pairs(Sounds) do
    if found[name] then g_sounds.preload(file) end
  end
end

function SampleGame.playSound(name)
  if not found[name] then return end
  if not g_sounds.isAudioEnabled() then
    say("sound " .. name .. " (audio is off)")
    return
  end
  if g_sounds.play(Sounds[name]) then
    say("sound " .. name)
  end
end
