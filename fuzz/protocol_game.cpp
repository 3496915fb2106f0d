// Outside bytes as server messages through one game connection: the
// selector bytes in front (protocolgameselector.h) pick the client and
// protocol versions, the features, the scripts' hooks on g_game and on the
// protocol object's "onOpcode" field, and one message or several; the
// messages are read over the test kit's thing types (as appearances where the
// protocol version loads those) and races, the real map and a real script
// state. A message may be refused or logged, never read past its end.
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/readerappearances.h"
#include "game/kit/readertypes.h"
#include "game/map/core/map.h"
#include "game/protocol/core/protocolgame.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "script/luaobject.h"
#include "script/api/framework/applicationapi.h"
#include "script/api/game/gameapi.h"
#include "script/luainterface.h"

#include "protocolgameselector.h"

#include <lua.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

// Named for the script class it is bound as.
namespace protocolfuzz {

class FuzzProtocolGame : public ProtocolGame
{
public:
    using ProtocolGame::onRecv;
};

}

namespace {

using namespace protocolgameselector;
using protocolfuzz::FuzzProtocolGame;

std::weak_ptr<FuzzProtocolGame> g_current;

// The test kit's reader types (one item type per flag that changes an
// item's layout, creature looks, effects, a missile) and races of every
// kind, a boss among them, into the folder; the same types as appearances,
// with a classified and a market item, into its "appearances" folder.
void writeThingTypes(const std::filesystem::path& folder)
{
    qentest::FixtureTypes types = qentest::readerTypes();
    for (const uint32_t id : { 5u, 10u, 20u, 30u, 70000u }) {
        RaceType race;
        race.raceId = id;
        race.name = "race" + std::to_string(id);
        race.hasCategory = id != 30;
        race.category = id % 3;
        race.boss = id == 20;
        types.races.push_back(race);
    }
    std::ofstream(folder / "fuzz.dat", std::ios::binary) << types.dat();
    types.writeRaceTable(folder);
    const std::filesystem::path assets = folder / "appearances";
    std::filesystem::create_directories(assets);
    std::ofstream(assets / "appearances.dat", std::ios::binary) << qentest::fileBytes(qentest::readerAppearances());
    std::ofstream(assets / "catalog-content.json") << R"([{"type": "appearances", "file": "appearances.dat"}])";
    g_resources.addSearchPath(folder.string(), true);
    g_things.init();
    g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
    g_things.loadStaticData("/");
}

// The types the protocol version reads items with; a switch reloads them
// under the version the files were written for and hands the game's own
// version and features back to the loaders.
void useThingTypes(bool appearances)
{
    static int loaded = -1;
    if (loaded == static_cast<int>(appearances))
        return;
    loaded = appearances;
    bool read = false;
    if (appearances) {
        g_gameHook.setClientVersion(1310);
        g_gameHook.setProtocolVersion(1310);
        g_gameHook.setFeature(Kvc::GameLoadSprInsteadProtobuf, false);
        read = g_things.loadAppearances("/appearances/") &&
               g_things.getThingType(qentest::ReaderMarketItem, ThingCategoryItem)->getMarketData().name == "market item";
    } else {
        // The record layout the file was written with, whatever features
        // the input's version turned on.
        g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        g_gameHook.setFeature(Kvc::GameSpritesU32, false);
        g_gameHook.setFeature(Kvc::GameNegativeOffset, false);
        g_gameHook.setFeature(Kvc::GameIdleAnimations, false);
        read = g_things.loadDat("/fuzz.dat");
    }
    // Over no types the fuzzer would only find the readers' first refusal.
    if (!read)
        std::abort();
    g_gameHook.setClientVersion(g_game.getClientVersion());
    g_gameHook.setProtocolVersion(g_game.getProtocolVersion());
    for (int feature = 0; feature < Kvc::LastGameFeature; ++feature)
        g_gameHook.setFeature(feature, g_game.getFeature(static_cast<uint8_t>(feature)));
}

// Every hook of g_game answers through a stand-in table whose missing
// fields all name the mode's function; the real g_game stays behind it.
constexpr const char* HookScript = R"(
    realGame = g_game
    local function walk(value, seen, depth)
        local kind = type(value)
        if kind == 'table' then
            if seen[value] or depth > 16 then return end
            seen[value] = true
            for key, field in pairs(value) do
                walk(key, seen, depth + 1)
                walk(field, seen, depth + 1)
            end
        elseif kind == 'userdata' then
            tostring(value)
            pcall(function() return value:getId() end)
            pcall(function() return value:getPosition() end)
        else
            tostring(value)
        end
    end
    local function walking(...)
        local seen = {}
        for i = 1, select('#', ...) do walk((select(i, ...)), seen, 0) end
    end
    local function failing(...)
        walking(...)
        error('hook failed')
    end
    local function loggingOut(...)
        walking(...)
        fuzzLogout()
    end
    hookModes = {
        [1] = setmetatable({}, { __index = function() return walking end }),
        [2] = setmetatable({}, { __index = function() return failing end }),
        [3] = setmetatable({}, { __index = function() return loggingOut end }),
    }
    -- The protocol's own hook: without g_game hooks one that takes every
    -- fourth opcode and skips as many bytes as the next one says, as a
    -- script's reader of its own would; the other modes as on g_game, after
    -- a look at the message, and none of them takes the opcode.
    opcodeHooks = {
        [0] = function(protocol, opcode, message)
            if opcode % 4 ~= 0 then return false end
            message:skipBytes(message:getU8())
            return true
        end,
        [1] = function(protocol, opcode, message)
            walking(protocol, opcode, message:getUnreadSize(), message:getU8())
        end,
        [2] = function(protocol, opcode, message)
            failing(protocol, opcode, message:getUnreadSize())
        end,
        [3] = function(protocol, opcode, message)
            loggingOut(protocol, opcode)
        end,
    }
)";

// One message as the connection delivers it; the rest of a message longer
// than the buffer is cut.
void receive(FuzzProtocolGame& protocol, const uint8_t* bytes, size_t length)
{
    const auto message = std::make_shared<InputMessage>();
    message->reset();
    message->reserveHeader(0);
    const auto body = static_cast<uint32_t>(std::min<size_t>(length, InputMessage::BufferSize - message->getHeaderPos()));
    if (body > 0)
        message->appendBytes(bytes, body);
    protocol.onRecv(message);
}

void useOpcodeHook(FuzzProtocolGame& protocol, uint8_t mode)
{
    g_lua.getGlobal("opcodeHooks");
    g_lua.rawGeti(mode);
    g_lua.remove(-2);
    luaSetField(protocol, "onOpcode");
}

void useHooks(uint8_t mode)
{
    g_lua.runBuffer(mode == NoHooks ? "g_game = realGame" : "g_game = hookModes[" + std::to_string(mode) + "]", "=fuzz");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        g_gameConfig.setLastSupportedVersion(1600);
        // Unreadable messages go to "packet.log" of the write directory.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qen-fuzz-protocol-game";
        std::filesystem::create_directories(folder);
        g_resources.init(nullptr);
        g_resources.setWriteDir(folder.string());
        g_dispatcher.init();
        writeThingTypes(folder);
        g_map.init();
        g_lua.init();
        // The interpreter alone: the trace compiler keeps its buffers by
        // pointers biased out of their blocks, which the leak check takes
        // for lost while the state lives.
        luaJIT_setmode(g_lua.getCurrentState(), 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
        // The state's bound functions are freed when it closes.
        std::atexit([] { g_lua.terminate(); });
        script::registerFrameworkApi();
        script::registerGameApi();
        g_lua.registerClass("protocolfuzz::FuzzProtocolGame", "ProtocolGame");
        // Once per input: the end of the game raises a hook of its own.
        g_lua.bindGlobalFunction("fuzzLogout", [](LuaInterface*) {
            const auto protocol = g_current.lock();
            if (!protocol)
                return 0;
            g_current.reset();
            protocol->disconnect();
            g_game.processGameEnd();
            return 0;
        });
        g_lua.runBuffer(HookScript, "=fuzz");
        return true;
    }();
    (void)ready;
    if (size < SelectorSize)
        return 0;

    const uint8_t modes = data[3];
    g_game.setClientVersion(Versions[data[0] % Versions.size()]);
    // Effect lists, message modes and other protocol-versioned layouts
    // follow the protocol version.
    g_game.setProtocolVersion(protocolVersionOf(modes, g_game.getClientVersion()));
    // Byte 0xBA reads the soulseal list with the task board, the old hunting
    // basics without: the recent clients take the first.
    g_game.setFeature(Kvc::GameTaskboard, g_game.getClientVersion() >= 1405);
    const unsigned mask = data[1] | (data[2] << 8);
    for (size_t i = 0; i < Features.size(); ++i)
        g_game.setFeature(Features[i], (mask >> i) & 1);
    for (size_t group = 0; group < LayoutGroups.size(); ++group) {
        for (const uint8_t feature : LayoutGroups[group])
            g_game.setFeature(feature, (data[0] >> (3 + group)) & 1);
    }
    for (const uint8_t feature : ItemFeatures)
        g_game.setFeature(feature, (modes & ItemFeaturesBit) != 0);
    useThingTypes(g_game.isUsingProtobuf());

    const uint8_t hooks = modes & HookModeBits;
    useHooks(hooks);
    const auto protocol = std::make_shared<FuzzProtocolGame>();
    g_current = protocol;
    if (modes & OpcodeHookBit)
        useOpcodeHook(*protocol, hooks);

    const uint8_t* next = data + SelectorSize;
    const uint8_t* const end = data + size;
    if (!(modes & SequenceBit))
        receive(*protocol, next, static_cast<size_t>(end - next));
    while ((modes & SequenceBit) && end - next >= 2 && !protocol->isDisconnected()) {
        const size_t length = std::min<size_t>(next[0] | (next[1] << 8), static_cast<size_t>(end - next) - 2);
        receive(*protocol, next + 2, length);
        next += 2 + length;
    }
    // Each input starts from an empty map; the events the messages and the
    // clean posted run as the processing loop would run them.
    g_map.cleanSession();
    g_dispatcher.poll();
    return 0;
}
