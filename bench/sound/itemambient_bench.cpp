#include "../allocations.h"
#include "soundbench.h"

#include "game/session/game.h"
#include "game/session/gamesoundhooks.h"
#include "game/objects/item.h"
#include "game/kit/fixturetypes.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/things/appearances/sounds.pb.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "script/luainterface.h"
#include "sound/manager/itemambientcounter.h"
#include "sound/manager/soundchannel.h"
#include "sound/manager/soundgamehooks.h"
#include "sound/sources/soundsource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

// Item ambients on a dense map: a step counted incrementally beside a full
// recount, and the sound poll with ambients, channels and many sources.

namespace {

using soundbench::Clock;
using soundbench::since;
using soundbench::SoundBench;

constexpr int Streams = 50;
constexpr uint16_t FirstAmbientType = 101;
constexpr int WorldRadius = 48;
const Position Center(1000, 1000, 7);

namespace proto = kvengine::protobuf::sounds;

// Every tile around the centre has a ground and one item of one of fifty
// types, each counted by a stream of its own; the local player stands there.
class AmbientWorld
{
public:
    static AmbientWorld& get()
    {
        static AmbientWorld world;
        return world;
    }

    // Streams of this reach, loaded as a soundbank is.
    void loadReach(uint32_t reach)
    {
        if (reach == m_reach)
            return;
        m_reach = reach;
        proto::Sounds bank;
        auto* sound = bank.add_sound();
        sound->set_id(1);
        sound->set_filename("loop.ogg");
        for (int k = 0; k < Streams; ++k) {
            auto* stream = bank.add_ambience_object_stream();
            stream->set_id(static_cast<uint32_t>(k + 1));
            stream->add_counted_appearance_types(FirstAmbientType + k);
            stream->set_max_sound_distance(reach);
            auto* effect = stream->add_sound_effects();
            effect->set_looping_sound_id(1);
            effect->set_count(1);
        }
        SoundBench::get().add("bank.dat", bank.SerializeAsString());
        g_sounds.loadClientFiles("/");
    }

    const std::shared_ptr<LocalPlayer>& player() const { return m_player; }

private:
    AmbientWorld()
    {
        SoundBench& bench = SoundBench::get();
        g_lua.init();
        g_lua.registerClass("Creature", "Thing");
        g_lua.registerClass("LocalPlayer", "Creature");
        qentest::FixtureTypes types;
        types.items.push_back(qentest::FixtureType().flag(ThingAttrGround, std::string("\x96\x00", 2)));
        for (int k = 0; k < Streams; ++k)
            types.items.emplace_back();
        types.creatures.emplace_back();
        bench.add("ambient.dat", types.dat());
        bench.add("catalog-sound.json", R"([{"type": "sounds", "file": "bank.dat"}])");
        g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        g_things.init();
        if (!g_things.loadDat("/ambient.dat"))
            std::abort();
        g_map.init();
        setGameSoundHooks(&g_soundGameHooks);
        for (int x = -WorldRadius; x <= WorldRadius; ++x)
            for (int y = -WorldRadius; y <= WorldRadius; ++y) {
                const Position at(Center.x + x, Center.y + y, Center.z);
                g_map.addThing(Item::create(100), at);
                g_map.addThing(Item::create(static_cast<uint16_t>(FirstAmbientType + (x * 7 + y * 3 + 5000) % Streams)), at);
            }
        m_player = std::make_shared<LocalPlayer>();
        g_game.setLocalPlayer(m_player);
        m_player->setPosition(Center);
    }

    std::shared_ptr<LocalPlayer> m_player;
    uint32_t m_reach{ 0 };
};

// The listener walks a square of four tiles a side, one step at a time.
Position nextOnSquare(int step)
{
    static constexpr std::array<std::pair<int, int>, 4> sides = { { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } } };
    int x = 0, y = 0;
    for (int k = 0; k <= step % 16; ++k) {
        x += sides[static_cast<size_t>(k / 4)].first;
        y += sides[static_cast<size_t>(k / 4)].second;
    }
    return { Center.x + x, Center.y + y, Center.z };
}

void BM_ItemAmbientStepVsRebuild(benchmark::State& state)
{
    AmbientWorld::get().loadReach(static_cast<uint32_t>(state.range(0)));
    ItemAmbientCounter walking;
    ItemAmbientCounter reference;
    walking.rebuild(Center);
    reference.rebuild(Center);
    double stepping = 0, rebuilding = 0;
    size_t allocations = 0;
    int step = 0;
    for (auto _ : state) {
        const Position next = nextOnSquare(step++);
        const size_t before = benchheap::allocations.load();
        auto start = Clock::now();
        walking.moveListener(next);
        stepping += since(start);
        allocations += benchheap::allocations.load() - before;
        start = Clock::now();
        reference.rebuild(next);
        rebuilding += since(start);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["R"] = static_cast<double>(walking.getRange());
    state.counters["step us"] = stepping / iterations / 1e3;
    state.counters["rebuild us"] = rebuilding / iterations / 1e3;
    state.counters["ratio"] = rebuilding / stepping;
    state.counters["allocs/step"] = static_cast<double>(allocations) / iterations;
    state.counters["streams"] = static_cast<double>(walking.getStreamTotals().size());
}
BENCHMARK(BM_ItemAmbientStepVsRebuild)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

// One poll over 200 buffered sources, 20 streams, 50 item ambients and 12
// playing channels, with one tile of items changed since the last poll.
void BM_PollWithAmbientsAndChannels(benchmark::State& state)
{
    SoundBench& bench = SoundBench::get();
    AmbientWorld::get().loadReach(8);
    // The last run's stopAll forgot the ambients, as a game's end does.
    g_sounds.requestItemAmbientRebuild();
    g_sounds.preload("/beep");
    std::vector<SoundSourcePtr> sources;
    for (int i = 0; i < 200; ++i)
        sources.push_back(g_sounds.play("/beep", 0, 0.1f));
    for (int i = 0; i < 20; ++i)
        sources.push_back(g_sounds.play("/loop", 0, 0.1f));
    for (int id = 1; id <= 12; ++id)
        if (id != 2)
            sources.push_back(g_sounds.getChannel(id)->play("/loop", 0, 0.1f));
    for (const SoundSourcePtr& source : sources)
        source->setLooping(true);
    do {
        bench.nextPoll();
        g_sounds.poll();
    } while (g_sounds.getPendingStreamCount() > 0);

    const Position changed(Center.x + 3, Center.y + 2, Center.z);
    const ItemPtr toggled = Item::create(FirstAmbientType);
    bool placed = false;
    soundbench::PollTimes polls;
    for (auto _ : state) {
        state.PauseTiming();
        if (placed)
            g_map.removeThing(toggled);
        else
            g_map.addThing(toggled, changed);
        placed = !placed;
        bench.nextPoll();
        state.ResumeTiming();
        polls.poll();
    }
    polls.report(state);
    state.counters["ambients"] = static_cast<double>(g_sounds.getItemAmbients().getSources().size());
    state.counters["live sources"] = static_cast<double>(g_sounds.getSources().size());
    if (placed)
        g_map.removeThing(toggled);
    g_sounds.stopAll();
    bench.nextPoll();
    g_sounds.poll();
}
BENCHMARK(BM_PollWithAmbientsAndChannels)->Unit(benchmark::kMicrosecond);

}
