// Outside bytes as one server message through the game connection: the
// low three bits of the first byte pick the client version (the protocol version follows it) and its high five
// bits groups of layout features (map, belongings, the player's messages), the
// next two bytes the features that shape the login-phase messages, the low
// two bits of the fourth byte the scripts' hooks (none, hooks that walk every
// argument, hooks that fail with a script error, hooks that log out), the
// rest is the message, read over the test kit's thing types and races, the
// real map and a real script state. A message may be refused or logged,
// never read past its end.
#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/game.h"
#include "game/gameconfig.h"
#include "game/kit/readertypes.h"
#include "game/map/map.h"
#include "game/protocol/protocolgame.h"
#include "game/things/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "script/api/applicationapi.h"
#include "script/api/gameapi.h"
#include "script/luainterface.h"

#include "protocolgameselector.h"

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
// kind, a boss among them, from the folder.
void loadThingTypes(const std::filesystem::path& folder)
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
    g_resources.addSearchPath(folder.string(), true);
    g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
    g_things.init();
    g_things.loadDat("/fuzz.dat");
    g_things.loadStaticData("/");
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
)";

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
        loadThingTypes(folder);
        g_map.init();
        g_lua.init();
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
    if (size < 4)
        return 0;

    g_game.setClientVersion(Versions[data[0] % Versions.size()]);
    // Effect lists, message modes and other protocol-versioned layouts
    // follow the client version.
    g_game.setProtocolVersion(g_game.getClientVersion());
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

    useHooks(data[3] & 3);

    const auto protocol = std::make_shared<FuzzProtocolGame>();
    g_current = protocol;
    const auto message = std::make_shared<InputMessage>();
    message->reset();
    message->reserveHeader(0);
    const auto body = static_cast<uint32_t>(std::min<size_t>(size - 4, InputMessage::BufferSize - message->getHeaderPos()));
    if (body > 0)
        message->appendBytes(data + 4, body);
    protocol->onRecv(message);
    // Each input starts from an empty map; the events the message and the
    // clean posted run as the processing loop would run them.
    g_map.cleanSession();
    g_dispatcher.poll();
    return 0;
}
