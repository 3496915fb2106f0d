#pragma once

// The sound tests that need the game: fixture item types, tiles in g_map,
// the local player, the pinned game clock, the real sound hooks and a
// soundbank written for the test, with OpenAL Soft on its null backend.

#include "game/kit/gameclock.h"
#include "game/kit/gametest.h"
#include "sound/soundbank.h"
#include "sound/soundtest.h"

#include "game/session/game.h"
#include "game/session/gamesoundhooks.h"
#include "game/objects/item.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "resources/config/configmanager.h"
#include "sound/kit/oggwriter.h"
#include "sound/manager/soundgamehooks.h"
#include "sound/manager/soundmanager.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace soundgame {

namespace proto = kvengine::protobuf::sounds;

enum SoundItem : uint16_t
{
    Ground = 100,
    Fire = 101,     // counted by the fire stream
    Water = 102,    // counted by the water stream
    Fountain = 103, // counted by both
    Stone = 104,    // counted by none
    Ember = 105,    // counted by a stream whose sound has no file
};

inline qentest::FixtureTypes soundItemTypes()
{
    qentest::FixtureTypes types;
    types.items = { qentest::FixtureType().flag(ThingAttrGround, std::string("\x96\x00", 2)), qentest::FixtureType(),
                    qentest::FixtureType(), qentest::FixtureType(), qentest::FixtureType(), qentest::FixtureType() };
    types.creatures = { qentest::FixtureType() };
    return types;
}

using soundbank::addEffect;
using soundbank::addSound;
using soundbank::addStream;

class SoundGameTest : public qentest::GameTest
{
protected:
    static constexpr Position Center{ 100, 100, 7 };

    void SetUp() override
    {
        GameTest::SetUp();
        setenv("ALSOFT_DRIVERS", "null", 0);
        unsetenv("QEN_HEADLESS");
        writeFile("config.ini", "");
        g_configs.init();
        g_lua.registerClass("Creature", "Thing");
        g_lua.registerClass("LocalPlayer", "Creature");
        loadTypes(soundItemTypes());
        g_map.init();
        setGameSoundHooks(&g_soundGameHooks);
        g_sounds.init();
        m_player = std::make_shared<LocalPlayer>();
        g_game.setLocalPlayer(m_player);
    }
    void TearDown() override
    {
        g_sounds.terminate();
        g_sounds = SoundManager();
        g_game.setLocalPlayer(nullptr);
        g_map.shutdown();
        setGameSoundHooks(nullptr);
        g_configs.terminate();
        GameTest::TearDown();
    }

    // A one-second tone under each name, at the root where the sounds resolve.
    void writeSounds(std::initializer_list<std::string> names)
    {
        static const std::string tone = soundkit::encodeTone(1, 22050, 22050, 440);
        for (const std::string& name : names)
            writeFile(name, tone);
    }
    void loadBank(const proto::Sounds& bank)
    {
        writeFile("snd/bank.dat", bank.SerializeAsString());
        writeFile("snd/catalog-sound.json", R"([{"type": "sounds", "file": "bank.dat"}])");
        ASSERT_TRUE(g_sounds.loadClientFiles("/snd/"));
    }
    static void store(const std::string& key, const std::string& value)
    {
        g_configs.getSettings()->setValue(key, value);
        g_sounds.refreshProtocolSoundSettings();
    }

    ItemPtr place(uint16_t id, const Position& position)
    {
        ItemPtr item = Item::create(id);
        g_map.addThing(item, position);
        return item;
    }
    void movePlayer(const Position& position) { m_player->setPosition(position); }
    // A sound poll that runs: the clock moves on by at least 100 ms.
    void pollSounds(int64_t ms = 100)
    {
        m_clock.advance(ms);
        g_sounds.poll();
    }
    // The source started last, when one started since `before` sources.
    static SoundSourcePtr newestSince(size_t before)
    {
        const auto& sources = g_sounds.getSources();
        return sources.size() > before ? sources.back() : nullptr;
    }

    qentest::GameClock m_clock;
    LocalPlayerPtr m_player;
    soundtest::EnvGuard m_headless{ "QEN_HEADLESS" };
};

} // namespace soundgame
