#include "sound/soundtest.h"

#include "sound/sources/soundeffect.h"

#include <AL/al.h>
#include <AL/efx.h>

#include <string>
#include <vector>

namespace {

using soundtest::countOf;
using soundtest::SoundTest;

const std::vector<std::string> PresetNames = {
    "generic", "paddedCell", "room", "bathroom", "livingRoom", "stoneRoom", "auditorium", "concertHall", "cave", "arena",
    "hangar", "carpetedHallway", "hallway", "stoneCorridor", "alley", "forest", "city", "mountains", "quarry", "plain",
    "parkingLot", "sewerPipe", "underWater", "drugged", "dizzy", "psychotic", "castleSmallRoom", "castleMediumRoom",
    "castleLargeRoom", "castleHall", "castleCupboard", "castleCourtyard", "castleAlcove", "factoryHall",
    "factoryShortPassage", "factoryLongPassage", "factorySmallRoom", "factoryMediumRoom", "factoryLargeRoom",
    "icePalaceAlcove", "icePalaceHall", "icePalaceLargeRoom", "icePalaceMediumRoom", "icePalaceSmallRoom",
    "spaceStationSmallRoom", "spaceStationMediumRoom", "spaceStationLargeRoom", "spaceStationHall",
    "spaceStationCupboard", "spaceStationAlcove", "woodenAlcove", "woodenHall", "woodenCupboard", "woodenSmallRoom",
    "woodenMediumRoom", "woodenLargeRoom", "sportsEmptyStadium", "sportsSquashCourt", "sportsSmallSwimmingPool",
    "sportsLargeSwimmingPool", "sportsGymnasium", "sportsFullStadium", "sportsStadiumTannoy", "prefabWorkshop",
    "prefabSchoolroom", "prefabOutHouse", "prefabCaravan", "prefabPractiseRoom", "domeTomb", "pipeSmall",
    "domedSaintPauls", "pipeLongThin", "pipeLarge", "pipeResonant", "outdoorsBackyard", "outdoorsRollingPlains",
    "outdoorsDeepCanyon", "outdoorsCreek", "outdoorsValley", "moodHeaven", "moodHell", "moodMemory",
    "drivingCommentator", "drivingPitGarage", "drivingFullGrandstand", "drivingEmptyGrandstand", "drivingTunnel",
    "cityStreets", "citySubway", "cityMuseum", "cityLibrary", "cityUnderpass", "dustyRoom", "chapel", "smallWaterRoom",
};

class SoundEffectTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_sounds.init();
        ASSERT_TRUE(g_sounds.isAudioEnabled());
        getEffectf = reinterpret_cast<LPALGETEFFECTF>(alGetProcAddress("alGetEffectf"));
        getEffecti = reinterpret_cast<LPALGETEFFECTI>(alGetProcAddress("alGetEffecti"));
        ASSERT_TRUE(getEffectf && getEffecti);
    }
    void TearDown() override
    {
        g_sounds.setEaxEnabledForTesting(std::nullopt);
        SoundTest::TearDown();
    }

    float effectf(const SoundEffect& effect, ALenum parameter) const
    {
        float value = -1;
        getEffectf(effect.getEffectId(), parameter, &value);
        return value;
    }
    int effecti(const SoundEffect& effect, ALenum parameter) const
    {
        ALint value = -1;
        getEffecti(effect.getEffectId(), parameter, &value);
        return value;
    }

    LPALGETEFFECTF getEffectf{ nullptr };
    LPALGETEFFECTI getEffecti{ nullptr };
};

TEST_F(SoundEffectTest, EveryPresetAppliesWithoutALibraryError)
{
    ASSERT_EQ(PresetNames.size(), 95u);
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    ASSERT_NE(effect->getEffectId(), 0u);
    alGetError();
    LogCapture log;
    for (const std::string& name : PresetNames) {
        effect->setPreset(name);
        EXPECT_EQ(alGetError(), AL_NO_ERROR) << name;
    }
    EXPECT_EQ(countOf(log.text(), "Failed to find preset"), 0u) << log.text();
}

TEST_F(SoundEffectTest, PresetsReadBackAsPublishedAndLoadIntoTheSlot)
{
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    ASSERT_TRUE(g_sounds.isEaxEnabled());
    effect->setPreset("cave");
    EXPECT_EQ(effecti(*effect, AL_EFFECT_TYPE), AL_EFFECT_EAXREVERB);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_EAXREVERB_DECAY_TIME), 2.91f);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_EAXREVERB_REFLECTIONS_GAIN), 0.5f);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_EAXREVERB_LATE_REVERB_GAIN), 0.7063f);
    EXPECT_EQ(effecti(*effect, AL_EAXREVERB_DECAY_HFLIMIT), 0);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    effect->setPreset("castleSmallRoom");
    EXPECT_FLOAT_EQ(effectf(*effect, AL_EAXREVERB_DIFFUSION), 0.89f);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_EAXREVERB_GAINLF), 0.1f);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_EAXREVERB_ECHO_TIME), 0.138f);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_EAXREVERB_HFREFERENCE), 5168.6001f);
    EXPECT_EQ(effecti(*effect, AL_EAXREVERB_DECAY_HFLIMIT), 1);

    // Names are exact: nothing found, nothing changed.
    for (const char* name : { "Cave", "castle" }) {
        LogCapture log;
        effect->setPreset(name);
        EXPECT_NE(log.text().find(std::string("Failed to find preset: ") + name), std::string::npos);
        EXPECT_FLOAT_EQ(effectf(*effect, AL_EAXREVERB_DIFFUSION), 0.89f);
    }
}

TEST_F(SoundEffectTest, WithoutEaxTheStandardReverbTakesItsSubset)
{
    g_sounds.setEaxEnabledForTesting(false);
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    effect->setPreset("underWater");
    EXPECT_EQ(effecti(*effect, AL_EFFECT_TYPE), AL_EFFECT_REVERB);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_REVERB_DENSITY), 0.3645f);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_REVERB_GAINHF), 0.01f);
    EXPECT_FLOAT_EQ(effectf(*effect, AL_REVERB_LATE_REVERB_GAIN), 7.0795f);
    EXPECT_EQ(effecti(*effect, AL_REVERB_DECAY_HFLIMIT), 1);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundEffectTest, ADeviceWithoutEfxGivesAnEffectWithoutNames)
{
    LogCapture log;
    SoundEffect effect(nullptr);
    EXPECT_EQ(effect.getSlotId(), 0u);
    EXPECT_EQ(effect.getEffectId(), 0u);
    EXPECT_NE(log.text().find("Unable to locate OpenAl EFX extension"), std::string::npos);
    effect.setPreset("cave");
}

TEST_F(SoundEffectTest, TwoEffectsInARowBothWork)
{
    const SoundEffectPtr first = g_sounds.createSoundEffect();
    const SoundEffectPtr second = g_sounds.createSoundEffect();
    ASSERT_NE(first->getSlotId(), 0u);
    ASSERT_NE(second->getSlotId(), first->getSlotId());
    first->setPreset("cave");
    second->setPreset("hangar");
    EXPECT_FLOAT_EQ(effectf(*first, AL_EAXREVERB_DECAY_TIME), 2.91f);
    EXPECT_FLOAT_EQ(effectf(*second, AL_EAXREVERB_DECAY_TIME), 10.05f);
}

}
