#include "sound/soundtest.h"

#include "resources/config/configmanager.h"
#include "sound/manager/soundsettings.h"

#include <string>
#include <vector>

namespace {

using soundtest::SoundTest;

class SoundSettingsTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_configs.init();
    }
    void TearDown() override
    {
        g_configs.terminate();
        SoundTest::TearDown();
    }
    static void store(const std::string& key, const std::string& value) { g_configs.getSettings()->setValue(key, value); }
};

struct StoredText
{
    const char* text; // nullptr: the key is absent
    int number;
    bool onByDefault;
    bool offByDefault;
};

TEST_F(SoundSettingsTest, StoredTextsReadAsNumbersAndSwitches)
{
    const std::vector<StoredText> texts = {
        { "TRUE", -7, true, true },      { " true ", -7, true, true }, { "1", 1, true, true },
        { "yes", -7, true, false },      { "0", 0, false, false },     { "False", -7, false, false },
        { "75abc", 75, true, false },    { "-5", -5, true, false },    { "letters", -7, true, false },
        { "99999999999", -7, true, false }, { "", -7, true, false },   { nullptr, -7, true, false },
        { " 42\t", 42, true, false },
    };
    for (const StoredText& t : texts) {
        SCOPED_TRACE(t.text ? std::string("'") + t.text + "'" : "absent");
        if (t.text)
            store("option", t.text);
        else
            g_configs.getSettings()->remove("option");
        EXPECT_EQ(SoundSettings::readIntSetting("option", -7), t.number);
        EXPECT_EQ(SoundSettings::readBoolSetting("option", true), t.onByDefault);
        EXPECT_EQ(SoundSettings::readBoolSetting("option", false), t.offByDefault);
    }
}

TEST_F(SoundSettingsTest, ARefreshReadsEveryOptionAndForgetsRemovedOnes)
{
    SoundSettings settings;
    store("soundUI", "2");
    store("battleSoundCreature", "-5");
    store("soundMoveItem", "false");
    store("soundNotificationUIInteractions", "false");
    EXPECT_EQ(settings.soundUI, 100) << "nothing read before the first refresh";
    settings.refresh();
    EXPECT_EQ(settings.soundUI, 2);
    EXPECT_EQ(settings.battleSoundCreature, -5);
    EXPECT_FALSE(settings.soundMoveItem);
    EXPECT_FALSE(settings.soundNotificationConsoleMessages) << "the interface switch is its default";
    EXPECT_TRUE(settings.soundNotificationsubChannelsParty);

    store("soundNotificationConsoleMessages", "1");
    g_configs.getSettings()->remove("soundUI");
    settings.refresh();
    EXPECT_TRUE(settings.soundNotificationConsoleMessages);
    EXPECT_EQ(settings.soundUI, 100) << "a removed option is its default again";
}

TEST_F(SoundSettingsTest, TheManagerReadsThemWhenItOpensItsContext)
{
    store("soundAmbience", "33");
    EXPECT_EQ(g_sounds.getSettings().soundAmbience, 100);
    g_sounds.init();
    EXPECT_EQ(g_sounds.getSettings().soundAmbience, 33);
    store("soundAmbience", "44");
    g_sounds.refreshProtocolSoundSettings();
    EXPECT_EQ(g_sounds.getSettings().soundAmbience, 44);
}

TEST_F(SoundSettingsTest, WithoutSettingsEveryOptionIsItsDefault)
{
    g_configs.terminate();
    SoundSettings settings;
    settings.soundItems = 5;
    settings.refresh();
    EXPECT_EQ(settings.soundItems, 100);
    EXPECT_TRUE(settings.soundFoodAndBeverages);
    g_configs.init();
}

}
