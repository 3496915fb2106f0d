// The 772 plays recorded against the loopback server (tests/data/protocol/)
// through ProtocolGame::onRecv over the real map and the world's thing types,
// with no script listening: CPU time per message, mean and 99th percentile,
// and heap allocations per message after a warm-up pass, by the message's
// first opcode and overall. A move (0x6D) brings the rows that came into
// view: their tiles and things are new objects. Beside it a plain byte walker reads the same messages field by
// field with the 772 layouts and no model; the ratio of the two is printed.
// The allocation gate: each message may allocate no more than the game
// objects and texts it made (a census of the model before and after it);
// every opcode over that is counted ("over budget messages") and named on
// stderr. Last, the failure path: the messages cut short in a flood, each a line of
// "packet.log", which stays under its cap.
#include "modelcensus.h"
#include "worldsession.h"

#include "../../allocations.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/format.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/gamescript.h"
#include "game/kit/servermessagebuilder.h"
#include "game/kit/worldtypes.h"
#include "game/map/core/map.h"
#include "game/protocol/core/packetlog.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "net/packetplayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The received messages of every recorded play, in order.
std::vector<std::string> recordedMessages()
{
    std::vector<std::string> messages;
    for (const auto& entry : std::filesystem::directory_iterator(QEN_PROTOCOL_PLAYS_DIR)) {
        if (entry.path().extension() != ".record")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        for (const auto& [time, packet] : PacketPlayer::parse(text.str()))
            messages.emplace_back(packet->begin(), packet->end());
    }
    return messages;
}

// The first message of a connection is read differently: the plays' are not first.
struct Session : protocolbench::WorldSession
{
    Session() { protocol->receive(""); }
};

// Reads the 772 layouts of the plays' opcodes with no model: the map area
// sizes are the session's (floors 7 to 0, 18 x 14 squares), item 105 (the
// world's coins) is the only one with a count. Ends false on a layout it
// does not know or a read past the end.
class ByteWalker
{
public:
    explicit ByteWalker(const std::string& bytes) : m_data(reinterpret_cast<const uint8_t*>(bytes.data())), m_size(bytes.size()) {}

    bool walk()
    {
        while (m_at < m_size && m_ok) {
            switch (u8()) {
            case 0x0A: skip(4 + 2 + 1); break;
            case 0x1E: break;
            case 0x64: skip(5); area(Floors * Width * Height); break;
            case 0x65:
            case 0x67: area(Floors * Width); break;
            case 0x66:
            case 0x68: area(Floors * Height); break;
            case 0x6B: skip(5 + 1); thing(); break;
            case 0x6D: skip(5 + 1 + 5); break;
            case 0xAA: talk(); break;
            case 0xB5: skip(1); break;
            default: m_ok = false;
            }
        }
        return m_ok && m_at == m_size;
    }

private:
    static constexpr size_t Floors = 8;
    static constexpr size_t Width = 18;
    static constexpr size_t Height = 14;
    static constexpr uint16_t CountedItem = qentest::WorldCoins;

    uint8_t u8()
    {
        if (m_at + 1 > m_size)
            return fail();
        return m_data[m_at++];
    }
    uint16_t u16()
    {
        if (m_at + 2 > m_size)
            return fail();
        const uint16_t value = static_cast<uint16_t>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return value;
    }
    uint16_t peek16() const { return m_at + 2 <= m_size ? static_cast<uint16_t>(m_data[m_at] | (m_data[m_at + 1] << 8)) : 0; }
    void skip(size_t count)
    {
        if (m_at + count > m_size)
            fail();
        else
            m_at += count;
    }
    void text() { skip(u16()); }
    uint8_t fail()
    {
        m_ok = false;
        m_at = m_size;
        return 0;
    }

    // Squares in order, each a list of things ended by a word of 0xFF00 or
    // more whose low byte counts the empty squares after it.
    void area(size_t squares)
    {
        size_t skipped = 0;
        for (size_t square = 0; square < squares && m_ok; ++square) {
            if (skipped > 0) {
                --skipped;
                continue;
            }
            while (m_ok && peek16() < 0xFF00)
                thing();
            skipped = u16() & 0xFF;
        }
    }

    void outfit()
    {
        if (u8() != 0)
            skip(4);
        else
            skip(2);
    }

    void thing()
    {
        const uint16_t id = u16();
        if (id == 0x61) {
            skip(4 + 4);
            text();
            skip(2);
            outfit();
            skip(2 + 2 + 2);
        } else if (id == 0x62) {
            skip(4 + 2);
            outfit();
            skip(2 + 2 + 2);
        } else if (id == 0x63) {
            skip(4 + 1);
        } else if (id == CountedItem) {
            skip(1);
        }
    }

    void talk()
    {
        skip(4);
        text();
        const uint8_t mode = u8();
        // Said, whispered, yelled and monster lines carry a position; the
        // plays hold only said lines.
        if (mode >= 1 && mode <= 3)
            skip(5);
        else
            m_ok = false;
        text();
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at{ 0 };
    bool m_ok{ true };
};

// Mean and 99th percentile of the per-message times, in microseconds.
void reportTimes(benchmark::State& state, const std::string& prefix, std::vector<double>& micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    double sum = 0;
    for (const double value : micros)
        sum += value;
    state.counters[prefix + "mean_us"] = sum / static_cast<double>(micros.size());
    state.counters[prefix + "p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

double g_onRecvMean = 0;

void BM_RecordedPlaysOnRecv(benchmark::State& state)
{
    Session session;
    const std::vector<std::string> plays = recordedMessages();
    if (!session.loaded || plays.empty()) {
        state.SkipWithError("no world types or no recorded plays");
        return;
    }
    std::vector<InputMessagePtr> messages;
    for (const std::string& bytes : plays)
        messages.push_back(qentest::serverMessage(bytes));
    // Warm-up: the map, the creatures and the texts exist once.
    for (const InputMessagePtr& message : messages)
        session.receive(message);

    std::map<uint8_t, std::vector<double>> byOpcode;
    std::map<uint8_t, size_t> allocationsByOpcode;
    std::map<uint8_t, size_t> madeByOpcode;
    std::map<uint8_t, size_t> overBudget;
    std::vector<double> all;
    size_t allocations = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < messages.size(); ++i) {
            const auto opcode = static_cast<uint8_t>(plays[i][0]);
            // Taken outside the counted span: the census allocates.
            const protocolbench::ModelCensus earlier;
            const size_t before = benchheap::allocations.load();
            const auto start = Clock::now();
            session.receive(messages[i]);
            const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            const size_t made = benchheap::allocations.load() - before;
            const size_t objects = protocolbench::ModelCensus().madeSince(earlier);
            allocations += made;
            allocationsByOpcode[opcode] += made;
            madeByOpcode[opcode] += objects;
            // Each object and text a message makes may cost one allocation;
            // a message that makes none may cost none.
            if (made > objects)
                ++overBudget[opcode];
            byOpcode[opcode].push_back(micros);
            all.push_back(micros);
        }
    }
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(messages.size());
    state.counters["allocs/message"] = static_cast<double>(allocations) / total;
    std::string over;
    size_t overMessages = 0;
    for (auto& [opcode, micros] : byOpcode) {
        char prefix[16];
        std::snprintf(prefix, sizeof(prefix), "0x%02X ", opcode);
        const auto count = static_cast<double>(micros.size());
        state.counters[std::string(prefix) + "allocs/message"] = static_cast<double>(allocationsByOpcode[opcode]) / count;
        state.counters[std::string(prefix) + "objects/message"] = static_cast<double>(madeByOpcode[opcode]) / count;
        reportTimes(state, prefix, micros);
        if (overBudget[opcode] > 0) {
            over += stdext::format(" 0x{:02X} ({} of {})", opcode, overBudget[opcode], micros.size());
            overMessages += overBudget[opcode];
        }
    }
    reportTimes(state, "", all);
    state.counters["over budget messages"] = static_cast<double>(overMessages);
    g_onRecvMean = state.counters["mean_us"];
    state.SetItemsProcessed(static_cast<int64_t>(total));
    if (!over.empty())
        std::fprintf(stderr, "over budget: messages allocated more than the objects and texts they made:%s\n", over.c_str());
}
BENCHMARK(BM_RecordedPlaysOnRecv)->Unit(benchmark::kMicrosecond);

void BM_RecordedPlaysByteWalker(benchmark::State& state)
{
    const std::vector<std::string> plays = recordedMessages();
    for (const std::string& bytes : plays) {
        if (!ByteWalker(bytes).walk()) {
            state.SkipWithError("the walker does not read a recorded message to its end");
            return;
        }
    }
    std::vector<double> all;
    for (auto _ : state) {
        for (const std::string& bytes : plays) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(ByteWalker(bytes).walk());
            all.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    reportTimes(state, "", all);
    if (g_onRecvMean > 0 && state.counters["mean_us"] > 0)
        state.counters["onRecv/walker"] = g_onRecvMean / state.counters["mean_us"];
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * plays.size()));
}
BENCHMARK(BM_RecordedPlaysByteWalker)->Unit(benchmark::kMicrosecond);

// Each recorded message cut to half its length, a flood of unreadable
// messages: the dispatch's error line and a "packet.log" record each.
void BM_RecordedPlaysCutFlood(benchmark::State& state)
{
    Session session;
    const std::vector<std::string> plays = recordedMessages();
    if (!session.loaded || plays.empty()) {
        state.SkipWithError("no world types or no recorded plays");
        return;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qen-bench-packet-log";
    std::filesystem::create_directories(folder);
    g_resources.setWriteDir(folder.string());
    std::vector<InputMessagePtr> cut;
    for (const std::string& bytes : plays) {
        if (bytes.size() > 1)
            cut.push_back(qentest::serverMessage(bytes.substr(0, bytes.size() / 2)));
    }
    size_t allocations = 0;
    uintmax_t largest = 0;
    for (auto _ : state) {
        const size_t before = benchheap::allocations.load();
        for (const InputMessagePtr& message : cut)
            session.receive(message);
        allocations += benchheap::allocations.load() - before;
        std::error_code error;
        largest = std::max(largest, std::filesystem::file_size(packetLogPath(), error));
    }
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(cut.size());
    state.counters["time/message"] = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/message"] = static_cast<double>(allocations) / total;
    state.counters["packet.log bytes"] = static_cast<double>(largest);
    state.counters["under cap"] = largest <= PacketLogCap ? 1 : 0;
    state.SetItemsProcessed(static_cast<int64_t>(total));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordedPlaysCutFlood)->Unit(benchmark::kMicrosecond);

}
