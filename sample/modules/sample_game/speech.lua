-- Spoken lines over the speaker's square: a static text on the map for
-- each line, which the map joins to the speaker's bubble shown there.
-- Said, whispered, yelled, an NPC's and a monster's lines; channel and
-- private lines stay in the console.
local SpokenModes = {
  [1] = true, -- Say
  [2] = true, -- Whisper
  [3] = true, -- Yell
  [10] = true, -- NpcFrom
  [43] = true, -- MonsterYell
  [44] = true, -- MonsterSay
  [51] = true, -- NpcFromStartBlock
}
local NoPosition = 65535

-- True when the line was put on the map.
function SampleGame.showSpoken(name, mode, text, position)
  if not SpokenModes[mode] or type(position) ~= "table" or not position.x or position.x == NoPosition then
    return false
  end
  local bubble = StaticText.create()
  bubble:addMessage(name, mode, text)
  g_map.addStaticText(bubble, position)
  return true
end
