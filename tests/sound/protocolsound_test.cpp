#include "sound/soundgametest.h"

#include "app/core/logger.h"
#include "script/api/framework/applicationapi.h"
#include "script/luainterface.h"
#include "sound/manager/soundchannel.h"
#include "sound/sources/soundsource.h"
#include "ui/widget/uiwidget.h"

#include <lua.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace soundgame;
using soundtest::countOf;

constexpr uint16_t ByType = 100;      // 100 + numeric type: simple sound 1
constexpr uint16_t Listed = 50;       // simple sound 1 and the listed sound 2
constexpr uint16_t Several = 51;      // listed sounds 3, 4 and 5
constexpr uint16_t WithoutFiles = 52;
constexpr uint16_t NamelessFile = 53; // simple sound 99, which has no name
constexpr uint16_t Burst = 200;       // 200 to 239: simple sound 1

class ProtocolSoundTest : public SoundGameTest
{
protected:
    void SetUp() override
    {
        SoundGameTest::SetUp();
        writeSounds({ "hit.ogg", "listed.ogg", "a.ogg", "b.ogg", "c.ogg", "ui.ogg", "first.ogg" });
        proto::Sounds bank;
        addSound(bank, 1, "hit.ogg");
        addSound(bank, 2, "listed.ogg");
        addSound(bank, 3, "a.ogg");
        addSound(bank, 4, "b.ogg");
        addSound(bank, 5, "c.ogg");
        addSound(bank, 7, "ui.ogg");
        addSound(bank, 8, "first.ogg");
        for (uint32_t type = 0; type <= 19; ++type)
            addEffect(bank, ByType + type, type, {}, 1);
        addEffect(bank, Listed, 1, { 2 }, 1);
        addEffect(bank, Several, 1, { 3, 4, 5 });
        addEffect(bank, WithoutFiles, 1, {});
        addEffect(bank, NamelessFile, 1, {}, 99);
        for (uint32_t id = Burst; id < Burst + 40; ++id)
            addEffect(bank, id, 0, {}, 1);
        addEffect(bank, 7, 12, {}, 8); // a widget's id that is also an effect
        addEffect(bank, 60, 12, { 8, 3 });
        loadBank(bank);
        movePlayer(Center);
    }

    static Position at(int dx, int dy, int dz = 0) { return { Center.x + dx, Center.y + dy, static_cast<uint8_t>(Center.z + dz) }; }
    static void request(uint16_t effect, uint8_t source, const Position& position, bool secondary)
    {
        if (secondary)
            g_sounds.playProtocolSecondarySound(0xEE, source, effect, position);
        else
            g_sounds.playProtocolMainSound(source, effect, position);
    }
};

struct Earlier
{
    bool secondary;
    int64_t msBefore;
};

struct ProtocolCase
{
    const char* what;
    uint16_t effect;
    uint8_t source;
    std::vector<std::pair<std::string, std::string>> options;
    int dx, dy, dz;
    bool secondary;
    std::optional<Earlier> earlier;
    bool played;
    int channel{ 0 };
    float gain{ 0 }; // the source's, with channel 3 at 0.5
    int pan{ 0 };
    const char* file{ "" };
};

TEST_F(ProtocolSoundTest, RequestsPlayByTheOptionsDistanceAndSide)
{
    g_sounds.getChannel(3)->setGain(0.5f);
    const uint16_t attack = ByType + 1;
    const std::vector<ProtocolCase> cases = {
        { "an id not in the catalogue", 999, 1, {}, 0, 0, 0, false, {}, false },
        { "the listed id wins over the simple one", Listed, 1, {}, 0, 0, 0, false, {}, true, 3, 0.5f, 0, "/listed.ogg" },
        { "999 ms after the same id", attack, 1, {}, 0, 0, 0, false, Earlier{ false, 999 }, false },
        { "1000 ms after the same id", attack, 1, {}, 0, 0, 0, false, Earlier{ false, 1000 }, true, 3, 0.5f, 0, "/hit.ogg" },
        { "8 tiles away", attack, 1, {}, 0, 8, 0, false, {}, true, 3, 0.0005f, 0, "/hit.ogg" },
        { "sqrt 65 tiles away", attack, 1, {}, 8, 1, 0, false, {}, false },
        { "another floor counts no distance", attack, 1, {}, 0, 0, -1, false, {}, true, 3, 0.5f, 0, "/hit.ogg" },
        { "volume 0", attack, 1, { { "battleSoundOwnBattle", "0" } }, 0, 0, 0, false, {}, false },
        { "volume 1", attack, 1, { { "battleSoundOwnBattle", "1" } }, 0, 0, 0, false, {}, false },
        { "volume 150", attack, 1, { { "battleSoundOwnBattle", "150" } }, 0, 0, 0, false, {}, true, 3, 0.5f, 0, "/hit.ogg" },
        { "volume 40 of the interface", ByType + 12, 1, { { "soundUI", "40" } }, 0, 0, 0, false, {}, true, 3, 0.2f, 0, "/hit.ogg" },
        { "switched-off attacks", attack, 1, { { "battleSoundOwnBattleSubChannelsAttack", "false" } }, 0, 0, 0, false, {}, false },
        { "8 to the left", attack, 1, {}, -8, 0, 0, false, {}, true, 3, 0.0005f, -1, "/hit.ogg" },
        { "7 to the left", attack, 1, {}, -7, 0, 0, false, {}, true, 3, 0.0625f, 0, "/hit.ogg" },
        { "8 to the right", attack, 1, {}, 8, 0, 0, false, {}, true, 3, 0.0005f, 1, "/hit.ogg" },
        { "source 5 has no volume nor switch",
          attack,
          5,
          { { "battleSoundOwnBattle", "50" }, { "battleSoundOwnBattleSubChannelsAttack", "false" } },
          0,
          0,
          0,
          false,
          {},
          true,
          3,
          0.5f,
          0,
          "/hit.ogg" },
        { "a secondary sound", attack, 1, {}, 0, 0, 0, true, {}, true, 12, 1.0f, 0, "/hit.ogg" },
        { "a secondary after a main one", attack, 1, {}, 0, 0, 0, true, Earlier{ false, 500 }, false },
        { "a main after a secondary one", attack, 1, {}, 0, 0, 0, false, Earlier{ true, 500 }, false },
        { "an effect without files", WithoutFiles, 1, {}, 0, 0, 0, false, {}, false },
        { "a file id without a name", NamelessFile, 1, {}, 0, 0, 0, false, {}, false },
    };
    for (const ProtocolCase& row : cases) {
        SCOPED_TRACE(row.what);
        g_sounds.stopAll();
        m_clock.advance(5000);
        for (const auto& [key, value] : row.options)
            store(key, value);
        if (row.earlier) {
            request(row.effect, row.source, Center, row.earlier->secondary);
            m_clock.advance(row.earlier->msBefore);
        }
        const size_t before = g_sounds.getSources().size();
        const size_t history = g_sounds.getProtocolSounds().getHistory().size();
        request(row.effect, row.source, at(row.dx, row.dy, row.dz), row.secondary);
        const SoundSourcePtr source = newestSince(before);
        EXPECT_EQ(source != nullptr, row.played);
        EXPECT_EQ(g_sounds.getProtocolSounds().getHistory().size(), history + (row.played ? 1 : 0));
        if (source) {
            EXPECT_EQ(source->getChannel(), row.channel);
            EXPECT_NEAR(source->getGain(), row.gain, 1e-6);
            EXPECT_EQ(source->getPosition(), Point(row.pan, 0));
            EXPECT_EQ(source->getName(), row.file);
            EXPECT_FLOAT_EQ(source->getPitch(), 1.0f);
        }
        for (const auto& [key, value] : row.options)
            store(key, "");
    }
}

TEST_F(ProtocolSoundTest, SeveralListedFilesAreAllChosen)
{
    std::set<std::string> chosen;
    for (int call = 0; call < 200; ++call) {
        const size_t before = g_sounds.getSources().size();
        g_sounds.playProtocolMainSound(1, Several, Center);
        const SoundSourcePtr source = newestSince(before);
        ASSERT_TRUE(source);
        chosen.insert(source->getName());
        g_sounds.stopAll();
        pollSounds();
    }
    EXPECT_EQ(chosen, (std::set<std::string>{ "/a.ogg", "/b.ogg", "/c.ogg" }));
}

TEST_F(ProtocolSoundTest, TheHistoryKeepsTheLast32For2500Milliseconds)
{
    for (uint16_t id = Burst; id < Burst + 40; ++id)
        g_sounds.playProtocolMainSound(1, id, at(0, 4));
    const auto& history = g_sounds.getProtocolSounds().getHistory();
    ASSERT_EQ(history.size(), 32u);
    EXPECT_EQ(history.front().soundEffectId, Burst + 8);
    EXPECT_EQ(history.back().soundEffectId, Burst + 39);
    const SoundEventStats& last = history.back();
    EXPECT_EQ(last.audioFileId, 1u);
    EXPECT_EQ(last.soundSource, 1);
    EXPECT_EQ(last.channelId, 3);
    EXPECT_FLOAT_EQ(last.gain, 0.5f);
    EXPECT_FLOAT_EQ(last.distance, 4.0f);
    EXPECT_EQ(last.timestamp, static_cast<uint64_t>(m_clock.millis()));
    EXPECT_FALSE(last.secondary);
    EXPECT_EQ(last.position, at(0, 4));
    EXPECT_EQ(last.fileName, "hit.ogg");

    g_sounds.stopAll();
    g_sounds.playProtocolMainSound(1, Burst, Center);
    m_clock.advance(2500);
    g_sounds.playProtocolMainSound(1, Burst + 1, Center);
    EXPECT_EQ(history.size(), 2u) << "2500 ms old is kept";
    m_clock.advance(1);
    g_sounds.playProtocolMainSound(1, Burst + 2, Center);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history.front().soundEffectId, Burst + 1);
}

TEST_F(ProtocolSoundTest, DebugModeReportsEachStartedSoundOnce)
{
    g_sounds.toggleDebugMode();
    LogCapture log;
    g_sounds.playProtocolMainSound(1, ByType + 1, at(0, 4));
    g_sounds.playProtocolMainSound(1, ByType + 1, at(0, 4)); // a repeat: dropped
    g_sounds.playProtocolSecondarySound(0, 3, ByType + 5, at(9, 0)); // too far
    g_sounds.playProtocolSecondarySound(0, 3, ByType + 5, at(-3, 0, 1));
    g_logger.flush();
    const std::string& text = log.text();
    EXPECT_EQ(countOf(text, "=== Debug Sound Playback ==="), 2u) << text;
    EXPECT_EQ(countOf(text, "============================\n"), 4u) << text;
    EXPECT_EQ(countOf(text, "soundSource=1, soundEffectId=101, audioFileId=1, channelId=3"), 1u) << text;
    EXPECT_EQ(countOf(text, "soundPos=(100, 104, 7), playerPos=(100, 100, 7)"), 1u) << text;
    EXPECT_EQ(countOf(text, "distance=4, gain=0.5"), 1u) << text;
    EXPECT_EQ(countOf(text, "soundSource=3, soundEffectId=105, audioFileId=1, channelId=12"), 1u) << text;
    EXPECT_EQ(countOf(text, "soundPos=(97, 100, 8), playerPos=(100, 100, 7)"), 1u) << text;
    EXPECT_EQ(countOf(text, "distance=3, gain=0.625"), 1u) << text;
}

TEST_F(ProtocolSoundTest, BadRequestsPlayAndRecordNothing)
{
    const auto tryAll = [] {
        g_sounds.playProtocolMainSound(1, ByType + 1, Position());
        g_sounds.playProtocolMainSound(1, ByType + 1, Position(-1, 100, 7));
        g_sounds.playProtocolSecondarySound(0, 1, ByType + 2, Position(100, 100, 16));
        g_sounds.playUISound(-1);
        g_sounds.playUISound(0);
        g_sounds.playUISound(999);
    };
    tryAll();
    m_player->setPosition(Position());
    g_sounds.playProtocolMainSound(1, ByType + 3, Center);
    g_game.setLocalPlayer(nullptr);
    g_sounds.playProtocolMainSound(1, ByType + 4, Center);
    tryAll();
    EXPECT_TRUE(g_sounds.getSources().empty());
    EXPECT_TRUE(g_sounds.getProtocolSounds().getHistory().empty());

    // A dropped request holds nothing back.
    g_game.setLocalPlayer(m_player);
    m_player->setPosition(Center);
    g_sounds.playProtocolMainSound(1, ByType + 1, at(0, 9));
    g_sounds.playProtocolMainSound(1, ByType + 1, at(0, 1));
    EXPECT_EQ(g_sounds.getSources().size(), 1u);

    g_sounds.disableAudio();
    g_sounds.playProtocolMainSound(1, ByType + 2, Center);
    EXPECT_TRUE(g_sounds.getProtocolSounds().getHistory().empty());
}

TEST_F(ProtocolSoundTest, AWidgetClickPlaysOnTheInterfaceChannelAndTheCatalogueSoundWins)
{
    script::registerFrameworkApi();
    UIWidget::setSoundPlayer([](int soundId) { g_sounds.playUISound(soundId); });
    g_sounds.getChannel(10)->setGain(0.25f);
    const auto widget = std::make_shared<UIWidget>();
    for (const auto& [soundId, file] : std::vector<std::pair<int, std::string>>{ { 7, "/ui.ogg" }, { 60, "/first.ogg" } }) {
        SCOPED_TRACE(soundId);
        widget->addSound(1, soundId);
        const size_t before = g_sounds.getSources().size();
        widget->onClick(Point());
        const SoundSourcePtr source = newestSince(before);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->getName(), file);
        EXPECT_EQ(source->getChannel(), 10);
        EXPECT_FLOAT_EQ(source->getGain(), 0.25f);
    }
    widget->addSound(1, 60);
    widget->onClick(Point());
    EXPECT_EQ(g_sounds.getSources().size(), 3u) << "no repeat check for widgets";
    EXPECT_TRUE(g_sounds.getProtocolSounds().getHistory().empty());
    g_sounds.getChannel(10)->disable();
    widget->onClick(Point());
    EXPECT_EQ(g_sounds.getSources().size(), 3u);
    UIWidget::setSoundPlayer(nullptr);
}

TEST_F(ProtocolSoundTest, ScriptsQueryTheCatalogue)
{
    script::registerFrameworkApi();
    const std::string code = R"(
        local function list(ids) return table.concat(ids, ",") end
        return table.concat({
            g_sounds.getAudioFileNameById(2), g_sounds.getAudioFileNameById(999),
            list(g_sounds.getRandomSoundIds(51)), list(g_sounds.getRandomSoundIds(101)),
            list(g_sounds.getRandomSoundIds(52)), list(g_sounds.getRandomSoundIds(999)),
            g_sounds.getSoundEffectType(105), g_sounds.getSoundEffectType(999) }, "|"))";
    ASSERT_EQ(luaL_loadbuffer(g_lua.getCurrentState(), code.data(), code.size(), "=test"), 0);
    g_lua.safeCall(0, 1);
    EXPECT_EQ(g_lua.popString(), "listed.ogg||3,4,5|1|||5|0");
}

} // namespace
