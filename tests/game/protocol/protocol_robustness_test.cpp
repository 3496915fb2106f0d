#include "game/kit/casetabletest.h"
#include "game/kit/modeldigest.h"
#include "game/kit/protocolcasetables.h"
#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "app/stdext/format.h"
#include "fuzz/protocolgameselector.h"
#include "game/map/core/map.h"
#include "game/protocol/core/protocolgame.h"
#include "net/gamefeature.h"
#include "resources/resourcemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;
using F = Kvc::GameFeature;

bool has(const ProtocolCase& c, F feature) { return std::find(c.features.begin(), c.features.end(), feature) != c.features.end(); }

// A row whose handler the client version or a feature chooses.
struct Branch
{
    uint8_t opcode;
    const char* name;
    bool (*takes)(const ProtocolCase&);
};

const std::vector<Branch>& branches()
{
    static const std::vector<Branch> rows = {
        { 0x0A, "pending game", [](const ProtocolCase& c) { return has(c, F::GameLoginPending); } },
        { 0x0A, "login", [](const ProtocolCase& c) { return !has(c, F::GameLoginPending); } },
        { 0x1D, "ping back with client pings", [](const ProtocolCase& c) { return has(c, F::GameClientPing); } },
        { 0x1D, "ping back", [](const ProtocolCase& c) { return !has(c, F::GameClientPing); } },
        { 0x1E, "ping with client pings", [](const ProtocolCase& c) { return has(c, F::GameClientPing); } },
        { 0x1E, "ping", [](const ProtocolCase& c) { return !has(c, F::GameClientPing); } },
        { 0x84, "remove magic effect", [](const ProtocolCase& c) { return c.clientVersion >= 1320; } },
        { 0x84, "animated text", [](const ProtocolCase& c) { return c.clientVersion < 1320; } },
        { 0x85, "anthem", [](const ProtocolCase& c) { return has(c, F::GameAnthem); } },
        { 0x85, "missile", [](const ProtocolCase& c) { return !has(c, F::GameAnthem); } },
        { 0x86, "item classes", [](const ProtocolCase& c) { return c.clientVersion >= 1281; } },
        { 0x86, "creature mark", [](const ProtocolCase& c) { return c.clientVersion < 1281; } },
        { 0x87, "open forge", [](const ProtocolCase& c) { return c.clientVersion >= 1281; } },
        { 0x87, "trappers", [](const ProtocolCase& c) { return c.clientVersion < 1281; } },
        { 0x8A, "forge result", [](const ProtocolCase& c) { return c.clientVersion >= 1281; } },
        { 0x8A, "forge result read as nothing", [](const ProtocolCase& c) { return c.clientVersion < 1281; } },
        { 0xAF, "experience tracker", [](const ProtocolCase& c) { return c.clientVersion >= 1200; } },
        { 0xAF, "rule violation remove", [](const ProtocolCase& c) { return c.clientVersion < 1200; } },
        { 0xB1, "highscores", [](const ProtocolCase& c) { return c.clientVersion >= 1310; } },
        { 0xB1, "rule violation lock", [](const ProtocolCase& c) { return c.clientVersion < 1310; } },
        { 0xE6, "bosstiary entry", [](const ProtocolCase& c) { return has(c, F::GameBosstiary); } },
        { 0xE6, "prey free rerolls", [](const ProtocolCase& c) { return !has(c, F::GameBosstiary); } },
        { 0xF6, "market enter", [](const ProtocolCase& c) { return c.clientVersion >= 1281; } },
        { 0xF6, "older market enter", [](const ProtocolCase& c) { return c.clientVersion < 1281; } },
    };
    return rows;
}

std::vector<ProtocolCase> everyCase()
{
    std::vector<ProtocolCase> all;
    for (const CaseTable& table : ProtocolCaseTables::all()) {
        std::vector<ProtocolCase> cases = table.cases();
        all.insert(all.end(), cases.begin(), cases.end());
    }
    return all;
}

TEST(ProtocolRobustness, EveryRowOfTheOpcodeTableHasAFixturePerBranch)
{
    const std::vector<ProtocolCase> all = everyCase();
    auto covered = [&](uint8_t opcode, bool (*takes)(const ProtocolCase&)) {
        return std::any_of(all.begin(), all.end(), [&](const ProtocolCase& c) { return c.opcode() == opcode && (!takes || takes(c)); });
    };
    std::vector<std::string> missing;
    for (int row = 0; row < ProtocolGame::OpcodeCount; ++row) {
        const auto opcode = static_cast<uint8_t>(row);
        if (!ProtocolGame::handlerOf(opcode))
            continue;
        bool branched = false;
        for (const Branch& branch : branches()) {
            if (branch.opcode != opcode)
                continue;
            branched = true;
            if (!covered(opcode, branch.takes))
                missing.push_back(stdext::format("0x{:02X} {}", row, branch.name));
        }
        if (!branched && !covered(opcode, nullptr))
            missing.push_back(stdext::format("0x{:02X}", row));
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// The cases of a table grouped by the shape they are read with and the
// message they need first.
using Shape = std::tuple<uint16_t, uint16_t, std::vector<F>, std::string>;

std::map<Shape, std::vector<const ProtocolCase*>> byShape(const std::vector<ProtocolCase>& cases)
{
    std::map<Shape, std::vector<const ProtocolCase*>> groups;
    for (const ProtocolCase& c : cases) {
        std::vector<F> features = c.features;
        std::sort(features.begin(), features.end());
        groups[{ c.clientVersion, c.protocol(), features, c.before }].push_back(&c);
    }
    return groups;
}

// The selector of a fixture names the nearest shape the fuzzer reads.
TEST(ProtocolRobustness, ASelectorNamesTheNearestShape)
{
    namespace selector = protocolgameselector;
    struct Row
    {
        const char* name;
        uint16_t clientVersion;
        std::vector<uint8_t> features;
        uint8_t hooks;
        uint16_t protocolVersion;
        uint16_t readVersion;
        uint16_t readProtocol;
        bool itemFeatures;
    };
    const std::vector<Row> rows = {
        { "a version between two listed", 1100, {}, selector::NoHooks, 0, 1098, 1098, false },
        { "the protocol of the client", 772, {}, selector::WalkingHooks, 772, 772, 772, false },
        { "a protocol of its own", 1310, { Kvc::GameThingPodium }, selector::FailingHooks, 1412, 1281, 1410, true },
        { "hooks on the opcode too", 1405, {}, selector::LogoutHooks | selector::OpcodeHookBit, 1500, 1405, 1500, false },
        { "a protocol below the client's", 1200, {}, selector::NoHooks, 1100, 1200, 1100, false },
        { "a protocol below every one listed follows the client", 1098, {}, selector::NoHooks, 1000, 1098, 1098, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto bytes = selector::selectorFor(row.clientVersion, row.features, row.hooks, row.protocolVersion);
        const uint16_t version = selector::Versions[bytes[0] & 7];
        EXPECT_EQ(version, row.readVersion);
        EXPECT_EQ(selector::protocolVersionOf(bytes[3], version), row.readProtocol);
        EXPECT_EQ((bytes[3] & selector::ItemFeaturesBit) != 0, row.itemFeatures);
        EXPECT_EQ(bytes[3] & (selector::HookModeBits | selector::OpcodeHookBit), row.hooks);
        EXPECT_EQ(bytes[3] & selector::SequenceBit, 0);
    }
}

// A fuzz seed: the selector, then the messages, each behind its size when
// there are several.
std::string seedOf(std::array<uint8_t, protocolgameselector::SelectorSize> selector, std::vector<std::string> messages)
{
    namespace selectors = protocolgameselector;
    if (messages.size() > 1)
        selector[3] |= selectors::SequenceBit;
    // From 1405 the first message of a connection starts with a padding byte.
    if (selectors::Versions[selector[0] & 7] >= 1405)
        messages.front().insert(messages.front().begin(), '\0');
    std::string seed(selector.begin(), selector.end());
    for (const std::string& message : messages) {
        if (selector[3] & selectors::SequenceBit) {
            seed += static_cast<char>(message.size() & 0xFF);
            seed += static_cast<char>(message.size() >> 8);
        }
        seed += message;
    }
    return seed;
}

void writeSeed(const std::string& folder, const std::string& name, const std::string& seed)
{
    std::ofstream file(std::filesystem::path(folder) / name, std::ios::binary);
    file << seed;
    ASSERT_TRUE(file.good());
}

// Writes every fixture behind the selector nearest to its shape, as a seed
// of the receive fuzzer, into the folder QEN_FUZZ_SEED_DIR names
// (scripts/write-protocol-seeds.sh); the hook modes take turns, on g_game
// alone and with the protocol's own hook. A fixture with a message read
// first is a sequence of the two; the fixtures of one shape are also one
// sequence, without hooks.
TEST(ProtocolRobustness, FixturesAsFuzzSeeds)
{
    const char* folder = std::getenv("QEN_FUZZ_SEED_DIR");
    if (!folder)
        GTEST_SKIP() << "QEN_FUZZ_SEED_DIR names no folder";
    namespace selector = protocolgameselector;
    size_t written = 0;
    for (const CaseTable& table : ProtocolCaseTables::all()) {
        std::string stem = table.name;
        std::replace(stem.begin(), stem.end(), ' ', '-');
        const std::vector<ProtocolCase> cases = table.cases();
        for (size_t i = 0; i < cases.size(); ++i) {
            const ProtocolCase& c = cases[i];
            std::vector<uint8_t> features(c.features.begin(), c.features.end());
            const auto turn = static_cast<uint8_t>(written % 8);
            const auto hooks = static_cast<uint8_t>((turn & selector::HookModeBits) | (turn >= 4 ? selector::OpcodeHookBit : 0));
            std::vector<std::string> messages{ c.message };
            if (!c.before.empty())
                messages.insert(messages.begin(), c.before);
            writeSeed(folder, stdext::format("fixture-{}-{}", stem, i),
                      seedOf(selector::selectorFor(c.clientVersion, features, hooks, c.protocolVersion), messages));
            ++written;
        }
        // A few messages each: a long seed is slow to run and to mutate.
        constexpr size_t SequenceLength = 6;
        size_t sequences = 0;
        for (const auto& [shape, shapeCases] : byShape(cases)) {
            const ProtocolCase& first = *shapeCases.front();
            std::vector<uint8_t> features(first.features.begin(), first.features.end());
            const auto bytes = selector::selectorFor(first.clientVersion, features, selector::NoHooks, first.protocolVersion);
            for (size_t at = 0; at < shapeCases.size(); at += SequenceLength) {
                std::vector<std::string> messages;
                if (!first.before.empty())
                    messages.push_back(first.before);
                for (size_t i = at; i < std::min(at + SequenceLength, shapeCases.size()); ++i)
                    messages.push_back(shapeCases[i]->message);
                if (messages.size() < 2)
                    continue;
                writeSeed(folder, stdext::format("fixture-{}-sequence-{}", stem, sequences++), seedOf(bytes, messages));
                ++written;
            }
        }
    }
    EXPECT_GT(written, 0u);
}

// What one message did: where each handler stopped, the hooks and the lines.
struct Reading
{
    std::vector<int> ends;
    std::string hooks;
    std::vector<std::string> lines;
};

// The first handler of a pack that stopped elsewhere than its own message's
// end, named by its opcode; empty when each stopped at its end.
std::string boundaryFault(const std::vector<const ProtocolCase*>& pack, const std::vector<int>& ends)
{
    int end = 0;
    for (size_t i = 0; i < pack.size(); ++i) {
        end += static_cast<int>(pack[i]->message.size());
        const int stopped = i < ends.size() ? ends[i] : -1;
        if (stopped != end)
            return stdext::format("the handler of 0x{:02X} ({}) stopped at {}; its message ends at {}", pack[i]->opcode(),
                                  pack[i]->name, stopped, end);
    }
    if (ends.size() != pack.size())
        return stdext::format("{} opcodes read for {} messages", ends.size(), pack.size());
    return {};
}

// Each table's cases over its own thing types, in a session on the real map.
class ProtocolRobustnessTest : public CaseTableTest<ReadersTest>
{
protected:
    void SetUp() override
    {
        CaseTableTest::SetUp();
        // The party analyzer delivers at most once a second by the protocol's
        // clock; one that is a second on at every look lets each read
        // deliver, whatever the machine's speed, packed or one by one.
        m_game->setMillisSource([this] { return m_analyzerMillis += 1000; });
        // The first message of a connection may carry a padding byte.
        m_game->receive("");
        takeLines();
    }
    void TearDown() override
    {
        // Every later test pins the clock at the same start: texts and
        // events scheduled here would come due in it.
        m_clock.advance(600'000);
        g_map.cleanTexts();
        dropTableTypes();
        CaseTableTest::TearDown();
    }

    void loadTableTypes(const CaseTable& table)
    {
        dropTableTypes();
        m_tableTypes = std::make_unique<TempDir>();
        ASSERT_TRUE(g_resources.addSearchPath(m_tableTypes->str(), true));
        g_things.clear();
        g_things.init();
        ASSERT_TRUE(table.loadTypes ? table.loadTypes(m_tableTypes->path()) : loadReaderTypes(m_tableTypes->path()));
    }
    void dropTableTypes()
    {
        if (m_tableTypes)
            g_resources.removeSearchPath(m_tableTypes->str());
        m_tableTypes.reset();
    }

    // Listens to every hook the cases name.
    void listenToCases(const std::vector<ProtocolCase>& cases)
    {
        std::set<std::string> names;
        for (const ProtocolCase& c : cases) {
            size_t at = 0;
            while (at < c.hooks.size()) {
                const size_t next = c.hooks.find("; ", at);
                const std::string entry = c.hooks.substr(at, next == std::string::npos ? std::string::npos : next - at);
                const std::string name = entry.substr(0, entry.find(' '));
                if (name.rfind("on", 0) == 0 && name.find_first_not_of(
                        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
                    names.insert(name);
                at = next == std::string::npos ? c.hooks.size() : next + 2;
            }
        }
        for (const std::string& name : names)
            listen(name);
    }

    Reading read(const std::string& bytes)
    {
        const Run result = run(bytes);
        Reading reading{ result.handlerEnds, hooks(), takeLines() };
        return reading;
    }

    // The message a case needs first, on an empty map: its tiles are
    // those of this message alone.
    void readBefore(const std::string& before)
    {
        if (before.empty())
            return;
        g_map.cleanSession();
        read(before);
    }

    // A case's message after the one it needs first, which is read apart.
    Reading readAfterItsBefore(const ProtocolCase& c)
    {
        readBefore(c.before);
        return read(c.message);
    }

    // The cases that one handler reads to their end alone (after the
    // message each needs first), logging nothing, and that raise the same
    // hooks when read again.
    std::vector<const ProtocolCase*> alone(const std::vector<const ProtocolCase*>& shapeCases)
    {
        std::vector<const ProtocolCase*> kept;
        for (const ProtocolCase* c : shapeCases) {
            const Reading first = readAfterItsBefore(*c);
            const Reading second = readAfterItsBefore(*c);
            const std::vector<int> whole{ static_cast<int>(c->message.size()) };
            if (first.ends == whole && second.ends == whole && first.lines.empty() && second.lines.empty() &&
                first.hooks == second.hooks)
                kept.push_back(c);
        }
        return kept;
    }

    // The pack read one by one, then as one message: the same hooks, lines
    // and model, each handler ending at its own message's end, and no
    // unhandled opcode. A pack whose cases need a message first reads it
    // first both times, apart. (Cases that change the same tile are read
    // in the same order both times, so what one does to the next is the
    // same.)
    void expectPackReadsLikeItsParts(const std::vector<const ProtocolCase*>& pack)
    {
        const std::string& before = pack.front()->before;
        readBefore(before);
        std::string joined;
        std::vector<std::string> lines;
        std::string bytes;
        for (const ProtocolCase* c : pack) {
            const Reading part = read(c->message);
            if (!part.hooks.empty())
                joined += (joined.empty() ? "" : "; ") + part.hooks;
            lines.insert(lines.end(), part.lines.begin(), part.lines.end());
            bytes += c->message;
        }
        const std::string model = modelDigest();
        readBefore(before);
        const Reading whole = read(bytes);
        EXPECT_EQ(boundaryFault(pack, whole.ends), "");
        EXPECT_EQ(whole.hooks, joined);
        EXPECT_EQ(modelDigest(), model);
        EXPECT_EQ(whole.lines, lines);
        for (const std::string& line : whole.lines)
            EXPECT_EQ(line.find("Unhandled opcode"), std::string::npos) << line;
    }

    std::unique_ptr<TempDir> m_tableTypes;
    int64_t m_analyzerMillis{ 0 };
};

TEST_F(ProtocolRobustnessTest, MessagesPackedIntoOneInShuffledOrdersReadAsOneByOne)
{
    std::mt19937 random(114);
    size_t packed = 0;
    for (const CaseTable& table : ProtocolCaseTables::all()) {
        SCOPED_TRACE(table.name);
        loadTableTypes(table);
        const std::vector<ProtocolCase> cases = table.cases();
        listenToCases(cases);
        for (const auto& [shape, shapeCases] : byShape(cases)) {
            SCOPED_TRACE(std::get<0>(shape));
            use(*shapeCases.front());
            std::vector<const ProtocolCase*> kept = alone(shapeCases);
            if (kept.size() < 2)
                continue;
            for (int round = 0; round < 3; ++round) {
                std::shuffle(kept.begin(), kept.end(), random);
                for (size_t at = 0; at + 1 < kept.size(); at += 3) {
                    const std::vector<const ProtocolCase*> pack(kept.begin() + static_cast<std::ptrdiff_t>(at),
                                                                kept.begin() + static_cast<std::ptrdiff_t>(std::min(at + 3, kept.size())));
                    expectPackReadsLikeItsParts(pack);
                    ++packed;
                }
            }
        }
    }
    // The check must have had something to pack.
    EXPECT_GT(packed, 0u);
}

TEST_F(ProtocolRobustnessTest, AHandlerOneByteShortOrLongIsNamedByItsOpcode)
{
    use({ "", 1300, {}, "", "" });
    listenAll({ "onPreyTimeLeft", "onPreyFreeRerolls" });
    const ProtocolCase timeLeft{ "time left", 1300, {}, Bytes().u8(0xE7).u8(2).u16(3600).bytes(), "" };
    const ProtocolCase rerolls{ "free rerolls", 1300, {}, Bytes().u8(0xE6).u8(2).u16(300).bytes(), "" };
    // The message one byte longer than its handler reads, and one shorter.
    const ProtocolCase longer{ "time left", 1300, {}, timeLeft.message + '\x01', "" };
    const ProtocolCase shorter{ "time left", 1300, {}, timeLeft.message.substr(0, 3), "" };
    EXPECT_EQ(boundaryFault({ &timeLeft, &rerolls }, read(timeLeft.message + rerolls.message).ends), "");
    EXPECT_EQ(boundaryFault({ &longer, &rerolls }, read(longer.message + rerolls.message).ends),
              "the handler of 0xE7 (time left) stopped at 4; its message ends at 5");
    EXPECT_EQ(boundaryFault({ &shorter, &rerolls }, read(shorter.message + rerolls.message).ends),
              "the handler of 0xE7 (time left) stopped at 4; its message ends at 3");
}

// Inputs that once broke the reading, and the bad inputs every handler
// must survive: each fails on its read with the dispatch's line, or ends
// its handler with a warning, and the next message is read as usual.
struct Regression
{
    const char* name;
    uint16_t clientVersion;
    std::vector<F> features;
    std::string message;
    // A part of the one line logged.
    std::string line;
};

std::vector<Regression> regressions()
{
    const std::string eof = "InputMessage eof reached";
    return {
        { "a count of 65535 with nothing behind it", 1310, {}, Bytes().u8(0xD5).u16(65535).bytes(), eof },
        { "a count of 2^32 - 1 with nothing behind it", 1412, {}, Bytes().u8(0xBD).u16(65535).u32(0xFFFFFFFF).bytes(), eof },
        { "a text longer than the message", 772, {}, Bytes().u8(0x15).u16(65535).u8(1).bytes(), eof },
        { "an unknown sub-type", 1200, {}, Bytes().u8(0xDD).u8(3).u16(100).u16(200).u8(7).u8(4).string("temple").bytes(),
          "unhandled cyclopedia map data subtype 3" },
        { "a list of features longer than the message", 772, {}, Bytes().u8(0x43).u16(65535).bytes(), eof },
    };
}

TEST_F(ProtocolRobustnessTest, FoundInputsFailCleanlyAndTheNextMessageIsRead)
{
    listen("onPreyTimeLeft");
    for (const Regression& row : regressions()) {
        SCOPED_TRACE(row.name);
        use({ "", row.clientVersion, row.features, "", "" });
        const Reading reading = read(row.message);
        EXPECT_EQ(reading.hooks, "");
        ASSERT_EQ(reading.lines.size(), 1u);
        EXPECT_NE(reading.lines[0].find(row.line), std::string::npos) << reading.lines[0];
        EXPECT_EQ(read(Bytes().u8(0xE7).u8(1).u16(2).bytes()).hooks, "onPreyTimeLeft 1 2");
    }
}

} // namespace
} // namespace qentest
