#pragma once

#include <cstdint>
#include <vector>

// A sound effect's description: which sound it plays, or one of several at
// random, and the ranges its pitch and volume are varied within.
struct SoundEffectData
{
    struct Range
    {
        float min{ 0 };
        float max{ 0 };
    };

    uint32_t clientId{ 0 };
    uint32_t type{ 0 };
    Range randomPitch;
    Range randomVolume;
    uint32_t soundId{ 0 };
    std::vector<uint32_t> randomSoundId;
};
