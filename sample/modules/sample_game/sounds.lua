-- The game's two sounds, made by the asset generator: a step when the
-- player walks and a chime on the login message. Kept in memory once
-- loaded, since they are short and played often.
local Sounds = { step = "/sounds/step.ogg", chime = "/sounds/chime.ogg" }

local say = SampleGame.say

if SampleGame.assetsLoaded and g_sounds.isAudioEnabled() then
  for _, file in pairs(Sounds) do
    if g_resources.fileExists(file) then g_sounds.preload(file) end
  end
end

function SampleGame.playSound(name)
  if not g_sounds.isAudioEnabled() then
    say("sound " .. name .. " (audio is off)")
    return
  end
  if g_sounds.play(Sounds[name]) then
    say("sound " .. name)
  end
end
