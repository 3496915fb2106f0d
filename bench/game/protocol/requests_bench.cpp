// Player requests through g_game down to ProtocolGame::send: a walk step and
// a said line, with the heap allocations per request (the fresh message),
// beside writing the same bytes into one reused std::vector.
#include "../../allocations.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/gamescript.h"
#include "game/protocol/core/protocolgame.h"
#include "net/gamefeature.h"
#include "net/outputmessage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Connected without a socket; a sent message only counts its bytes.
class SinkProtocolGame : public ProtocolGame
{
public:
    void login(const std::string&, const std::string&, const std::string&, uint16_t, const std::string&, const std::string&,
               const std::string&) override
    {
    }
    void send(const OutputMessagePtr& message, bool /*raw*/) override { bytes += message->getMessageSize(); }
    bool isConnected() const override { return true; }

    uint64_t bytes{ 0 };
};

struct OnlineGame
{
    OnlineGame()
    {
        g_logger.setLevel(Fw::LogFatal);
        g_gameConfig.setLastSupportedVersion(1100);
        g_game.setClientVersion(772);
        g_game.setProtocolVersion(772);
        setGameProtocolFactory([this]() -> GameProtocolPtr {
            protocol = std::make_shared<SinkProtocolGame>();
            return protocol;
        });
        g_game.loginWorld("1", "secret", "Bench", "127.0.0.1", 7172, "Knight", "", "");
        g_game.processGameStart();
    }
    ~OnlineGame()
    {
        g_game = Game();
        setGameProtocolFactory(nullptr);
    }

    qentest::GameScript script;
    std::shared_ptr<SinkProtocolGame> protocol;
};

void writeWalk(std::vector<uint8_t>& out) { out.push_back(0x65); }

void writeTalk(std::vector<uint8_t>& out, const std::string& text)
{
    out.push_back(0x96);
    out.push_back(0x01);
    out.push_back(static_cast<uint8_t>(text.size()));
    out.push_back(static_cast<uint8_t>(text.size() >> 8));
    out.insert(out.end(), text.begin(), text.end());
}

template<typename Request, typename Reference>
void compare(benchmark::State& state, Request request, Reference reference)
{
    OnlineGame game;
    if (!game.protocol || !g_game.isOnline()) {
        state.SkipWithError("the game did not go online");
        return;
    }
    size_t allocations = 0;
    std::chrono::nanoseconds through{ 0 };
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        const auto start = std::chrono::steady_clock::now();
        request();
        through += std::chrono::steady_clock::now() - start;
        allocations += benchheap::allocations.load() - before;
    }
    // The reference: the same bytes into one buffer that keeps its capacity.
    std::vector<uint8_t> buffer;
    buffer.reserve(1024);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < state.iterations(); ++i) {
        buffer.clear();
        reference(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    const auto plain = std::chrono::steady_clock::now() - start;
    const double iterations = static_cast<double>(state.iterations());
    const double throughNs = static_cast<double>(through.count()) / iterations;
    const double plainNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(plain).count()) / iterations;
    state.counters["ns/request"] = throughNs;
    state.counters["ns/vector"] = plainNs;
    state.counters["ratio"] = plainNs > 0 ? throughNs / plainNs : 0;
    state.counters["allocs/request"] = static_cast<double>(allocations) / iterations;
}

void BM_WalkRequestThroughGame(benchmark::State& state)
{
    compare(state, [] { g_game.walk(Kvc::North); }, writeWalk);
}
BENCHMARK(BM_WalkRequestThroughGame);

void BM_TalkRequestThroughGame(benchmark::State& state)
{
    const std::string text = "Hello, who sells a sword here?";
    compare(state, [&] { g_game.talk(text); }, [&](std::vector<uint8_t>& out) { writeTalk(out, text); });
}
BENCHMARK(BM_TalkRequestThroughGame);

}
