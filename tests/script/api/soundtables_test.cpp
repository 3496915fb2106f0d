#include "recordtabletest.h"

#include "script/api/records/soundeffectdataconversion.h"
#include "sound/manager/soundeffectdata.h"

namespace {

class SoundTableTest : public RecordTableTest
{};

TEST_F(SoundTableTest, SoundEffectData)
{
    SoundEffectData effect;
    effect.clientId = 4294967295u;
    effect.type = 3000000000u;
    effect.randomPitch = { 0.25f, 1.75f };
    effect.randomVolume = { 0.5f, 1.0f };
    effect.soundId = 2147483648u;
    effect.randomSoundId = { 1, 4294967295u };
    SoundEffectData silent;
    silent.randomPitch = { -0.5f, 0.0f };

    expectRows({
        { "ids of 2^31 and more positive, ranges as numbers", pushing(effect), "{clientId = 4294967295, type = 3000000000, randomPitch = {min = 0.25, max = 1.75},"
            " randomVolume = {min = 0.5, max = 1}, soundId = 2147483648, randomSoundId = {1, 4294967295}}" },
        { "no random sounds: an empty list", pushing(silent), "{clientId = 0, type = 0, randomPitch = {min = -0.5, max = 0}, randomVolume = {min = 0, max = 0},"
            " soundId = 0, randomSoundId = {}}" },
    });
}

} // namespace
