#include "sound/soundgametest.h"

#include "script/api/framework/applicationapi.h"
#include "script/api/records/sounddebugluavalues.h"
#include "script/api/framework/soundapi.h"
#include "script/luadeepequal.h"
#include "script/luainterface.h"
#include "sound/manager/soundchannel.h"
#include "sound/sources/soundsource.h"

#include <lua.hpp>

#include <cmath>
#include <string>

namespace {

using namespace soundgame;

constexpr uint32_t FireStream = 1;
constexpr uint32_t WaterStream = 2;
constexpr uint16_t Hit = 100;

class SoundDebugSnapshotTest : public SoundGameTest
{
protected:
    void SetUp() override
    {
        SoundGameTest::SetUp();
        script::registerFrameworkApi();
        script::registerSoundClientApi();
        writeSounds({ "fire.ogg", "water.ogg", "hit.ogg", "m1.ogg", "m2.ogg", "m3.ogg", "s3.ogg", "s12.ogg", "a.ogg", "ab.ogg", "b.ogg",
                      "direct.ogg", "nan.ogg", "own.ogg" });
        proto::Sounds bank;
        addSound(bank, 11, "fire.ogg");
        addSound(bank, 13, "water.ogg");
        addSound(bank, 21, "hit.ogg");
        addStream(bank, FireStream, { Fire }, 0, { { 11, 1 } });
        addStream(bank, WaterStream, { Water }, 0, { { 13, 1 } });
        addEffect(bank, Hit, 0, {}, 21);
        addEffect(bank, Hit + 1, 0, {}, 21);
        loadBank(bank);
        movePlayer(Center);
        pollSounds();
    }

    static Position at(int dx, int dy) { return { Center.x + dx, Center.y + dy, Center.z }; }

    // The snapshot as scripts get it, field by field against the literal.
    static ::testing::AssertionResult snapshotHas(const std::string& field, const std::string& literal)
    {
        lua_State* L = g_lua.getCurrentState();
        const std::string code = "return g_sounds.getDebugSnapshot()" + field;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=snapshot") != 0)
            return ::testing::AssertionFailure() << lua_tostring(L, -1);
        g_lua.safeCall(0, 1);
        const auto result = luaDeepEqual(L, -1, literal);
        lua_pop(L, 1);
        return result;
    }

    static SoundSourcePtr playOn(const std::string& name, int channel, float gain)
    {
        const SoundSourcePtr source = g_sounds.play(name, 0, gain, 1.0f);
        source->setChannel(channel);
        return source;
    }
};

TEST_F(SoundDebugSnapshotTest, AnIdleSystemListsTwelveDefaultChannels)
{
    std::string channels = "{";
    const char* names[] = { "Music", "Ambient", "Effect", "Spells", "Item", "Event", "Own", "Others", "Creature", "UI", "Bot", "Secondary" };
    for (int id = 1; id <= 12; ++id)
        channels += "{id = " + std::to_string(id) + ", name = '" + names[id - 1] +
                    "', gain = 1, enabled = true, activeSources = 0, activity = 0},";
    channels += "}";
    EXPECT_TRUE(snapshotHas("", "{audioEnabled = true, debugMode = false, masterVolume = 100, masterActivity = 0, totalSources = 0, "
                                "channels = " + channels + ", sources = {}, items = {}, events = {}}"));
    g_sounds.toggleDebugMode();
    EXPECT_TRUE(snapshotHas(".debugMode", "true"));
    g_sounds.toggleDebugMode();
    EXPECT_TRUE(snapshotHas(".debugMode", "false"));
    g_sounds.disableAudio();
    EXPECT_TRUE(snapshotHas(".audioEnabled", "false"));
}

TEST_F(SoundDebugSnapshotTest, SourcesAreListedByGainChannelAndNameAndLoadTheirChannels)
{
    g_sounds.getChannel(4)->setGain(0.5f);
    g_sounds.getChannel(4)->disable();
    place(Fire, at(0, 2));
    pollSounds();
    g_sounds.preload("own.ogg");
    playOn("own.ogg", 7, 1.5f)->setPosition(Point(3, 4));
    for (const char* name : { "m3.ogg", "m1.ogg", "m2.ogg" })
        playOn(name, 1, 0.5f);
    playOn("s12.ogg", 12, 0.375f);
    playOn("s3.ogg", 3, 0.375f);
    for (const char* name : { "b.ogg", "ab.ogg", "a.ogg" })
        playOn(name, 5, 0.25f);
    // A script may set any gain.
    g_lua.pushObject(playOn("nan.ogg", 4, 0.5f));
    lua_setglobal(g_lua.getCurrentState(), "nanSource");
    const std::string setNan = "nanSource:setGain(0/0)";
    ASSERT_EQ(luaL_loadbuffer(g_lua.getCurrentState(), setNan.data(), setNan.size(), "=nan"), 0);
    g_lua.safeCall(0, 0);
    playOn("direct.ogg", 0, -0.2f);

    const auto source = [](const std::string& name, const std::string& channelName, const std::string& kind, int channel,
                           const std::string& gain, bool looping = false, bool streaming = true, const std::string& position = "{x = 0, y = 0}") {
        return "{name = '/" + name + "', channelName = '" + channelName + "', kind = '" + kind + "', channelId = " + std::to_string(channel) +
               ", gain = " + gain + ", position = " + position + ", relative = true, looping = " + (looping ? "true" : "false") +
               ", streaming = " + (streaming ? "true" : "false") + ", combined = false},";
    };
    const std::string sources = "{" + source("own.ogg", "Own", "channel", 7, "1.5", false, false, "{x = 3, y = 4}") +
                                source("fire.ogg", "Ambient", "item-ambient", 2, "0.75", true) + source("m1.ogg", "Music", "music", 1, "0.5") +
                                source("m2.ogg", "Music", "music", 1, "0.5") + source("m3.ogg", "Music", "music", 1, "0.5") +
                                source("s3.ogg", "Effect", "protocol-main", 3, "0.375") +
                                source("s12.ogg", "Secondary", "protocol-secondary", 12, "0.375") +
                                source("a.ogg", "Item", "channel", 5, "0.25") + source("ab.ogg", "Item", "channel", 5, "0.25") +
                                source("b.ogg", "Item", "channel", 5, "0.25") + source("direct.ogg", "Direct", "direct", 0, "0") +
                                source("nan.ogg", "Spells", "channel", 4, "0") + "}";
    EXPECT_TRUE(snapshotHas(".sources", sources));
    EXPECT_TRUE(snapshotHas(".totalSources", "12"));
    EXPECT_TRUE(snapshotHas(".masterActivity", "1"));
    EXPECT_TRUE(snapshotHas(".channels[1]", "{id = 1, name = 'Music', gain = 1, enabled = true, activeSources = 3, activity = 1}"));
    EXPECT_TRUE(snapshotHas(".channels[2]", "{id = 2, name = 'Ambient', gain = 1, enabled = true, activeSources = 1, activity = 0.75}"));
    EXPECT_TRUE(snapshotHas(".channels[4]", "{id = 4, name = 'Spells', gain = 0.5, enabled = false, activeSources = 1, activity = 0}"));
    EXPECT_TRUE(snapshotHas(".channels[5]", "{id = 5, name = 'Item', gain = 1, enabled = true, activeSources = 3, activity = 0.75}"));
    EXPECT_TRUE(snapshotHas(".channels[7]", "{id = 7, name = 'Own', gain = 1, enabled = true, activeSources = 1, activity = 1}"));
}

TEST_F(SoundDebugSnapshotTest, ItemStreamsAreListedNearestFirstThenByCount)
{
    place(Fire, at(5, 0));
    place(Water, at(0, 2));
    pollSounds();
    EXPECT_TRUE(snapshotHas(".items", R"({
        {itemId = 102, effectId = 2, audioFileId = 13, itemCount = 1, distance = 2, position = {x = 100, y = 102, z = 7}, fileName = 'water.ogg'},
        {itemId = 101, effectId = 1, audioFileId = 11, itemCount = 1, distance = 5, position = {x = 105, y = 100, z = 7}, fileName = 'fire.ogg'}})"));
    g_map.cleanTile(at(0, 2));
    g_map.cleanTile(at(5, 0));
    place(Water, at(3, 0));
    for (int k = 0; k < 3; ++k)
        place(Fire, at(0, -3));
    pollSounds();
    EXPECT_TRUE(snapshotHas(".items[1].effectId", "1"));
    EXPECT_TRUE(snapshotHas(".items[1].itemCount", "3"));
    EXPECT_TRUE(snapshotHas(".items[2].effectId", "2"));
}

TEST_F(SoundDebugSnapshotTest, EventsAgeAndLeaveAfter2500Milliseconds)
{
    g_sounds.playProtocolMainSound(2, Hit, at(0, 4));
    m_clock.advance(1800);
    const int64_t recorded = m_clock.millis();
    g_sounds.playProtocolSecondarySound(0, 3, Hit + 1, at(-3, 0));
    m_clock.advance(1200);
    EXPECT_TRUE(snapshotHas(".events", "{{soundEffectId = 101, audioFileId = 21, soundSource = 3, channelId = 12, gain = 0.625, distance = 3, "
                                       "timestamp = " + std::to_string(recorded) + ", ageMs = 1200, secondary = true, "
                                       "position = {x = 97, y = 100, z = 7}, fileName = 'hit.ogg'}}"));
    EXPECT_EQ(g_sounds.getProtocolSounds().getHistory().size(), 1u) << "the snapshot prunes the history";
}

TEST_F(SoundDebugSnapshotTest, TheMasterVolumeIsClampedToAPercentage)
{
    for (const auto& [stored, volume] : std::vector<std::pair<std::string, std::string>>{ { "250", "100" }, { "", "100" }, { "-3", "0" }, { "40", "40" } }) {
        SCOPED_TRACE(stored);
        g_configs.getSettings()->setValue("soundMaster", stored);
        EXPECT_TRUE(snapshotHas(".masterVolume", volume));
    }
}

TEST_F(SoundDebugSnapshotTest, RecordsKeepTheirFullValues)
{
    lua_State* L = g_lua.getCurrentState();
    SoundItemStats item;
    item.itemId = 65535;
    item.effectId = 7;
    push_luavalue(item);
    EXPECT_TRUE(luaDeepEqual(L, -1, "{itemId = 65535, effectId = 7, audioFileId = 0, itemCount = 0, distance = 0, fileName = ''}"))
        << "the invalid position leaves the key out";
    lua_pop(L, 1);
    // 32-bit ids from 2^31 up stay positive.
    item.effectId = 0x80000000u;
    item.audioFileId = 0xFFFFFFFFu;
    push_luavalue(item);
    EXPECT_TRUE(luaDeepEqual(L, -1,
                             "{itemId = 65535, effectId = 2147483648, audioFileId = 4294967295, itemCount = 0, distance = 0, fileName = ''}"));
    lua_pop(L, 1);
    SoundEventStats event;
    event.audioFileId = 0x80000001u;
    push_luavalue(event);
    lua_getfield(L, -1, "audioFileId");
    EXPECT_EQ(lua_tonumber(L, -1), 2147483649.0);
    lua_pop(L, 2);
    event = {};
    event.timestamp = (uint64_t{ 1 } << 63) + 4096;
    event.position = Position(1, 2, 3);
    push_luavalue(event);
    lua_getfield(L, -1, "timestamp");
    EXPECT_EQ(lua_tonumber(L, -1), std::ldexp(1.0, 63) + 4096);
    lua_pop(L, 2);
}

} // namespace
