#pragma once

struct SoundEffectData;

// {clientId, type, randomPitch = {min, max}, randomVolume = {min, max},
// soundId, randomSoundId = {...}}; ids as numbers with their unsigned value.
int push_luavalue(const SoundEffectData& effect);
