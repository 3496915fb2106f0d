#pragma once

#include "game/kit/protocolgametest.h"
#include "game/kit/readertypes.h"

#include "game/objects/attachedeffectmanager.h"
#include "game/creatures/creature.h"
#include "game/creatures/localplayer.h"
#include "game/map/core/map.h"
#include "game/map/core/tile.h"
#include "game/creatures/paperdollmanager.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qentest {

// Loads readerTypes() from the folder, a search path of g_resources.
inline bool loadReaderTypes(const std::filesystem::path& folder)
{
    g_gameHook.setClientVersion(FixtureTypes::Version);
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
    writeDiskFile(folder / "readers.dat", readerTypes().dat());
    return g_things.loadDat("/readers.dat");
}

// A logged-in 772 session whose thing registry holds readerTypes(), over the
// real map; each case then picks its own version and features.
class ReadersTest : public ProtocolGameTest
{
protected:
    void SetUp() override
    {
        ProtocolGameTest::SetUp();
        g_things.init();
        ASSERT_TRUE(g_resources.addSearchPath(m_types.str(), true));
        ASSERT_TRUE(loadReaderTypes(m_types.path()));
        openSession();
        g_map.init();
        takeLog();
    }
    void TearDown() override
    {
        g_map.shutdown();
        g_attachedEffects.clear();
        g_paperdolls.clear();
        ProtocolGameTest::TearDown();
        g_things.clear();
    }

    // A message over the bytes, read from its start.
    static InputMessagePtr messageOf(const std::string& bytes) { return serverMessage(bytes); }

    // The lines logged so far, each without the traceback that follows it.
    std::vector<std::string> takeLines()
    {
        std::vector<std::string> lines = takeLog();
        for (std::string& line : lines)
            line = line.substr(0, line.find('\n'));
        return lines;
    }

    const LocalPlayerPtr& player() const { return g_game.getLocalPlayer(); }

    // Makes the hook log show numeric keys ("[1]="), items as
    // "item<id>x<count>" and creatures by name.
    void showKeysAndThings()
    {
        ASSERT_EQ(m_script.run(R"(
            function show(value)
                if type(value) == 'userdata' then
                    if not value:isItem() then return value:getName() end
                    return 'item' .. value:getId() .. 'x' .. value:getCount()
                end
                if type(value) ~= 'table' then return tostring(value) end
                local parts = {}
                for _, k in ipairs(sortedKeys(value)) do
                    local key = type(k) == 'number' and ('[' .. k .. ']') or k
                    parts[#parts + 1] = key .. '=' .. show(value[k])
                end
                return '{' .. table.concat(parts, ',') .. '}'
            end
        )"),
                  "");
    }

    TempDir m_types;
};

} // namespace qentest
