#pragma once

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/fixturetypes.h"
#include "game/kit/gamescript.h"
#include "game/things/types/thingtypemanager.h"
#include "resources/resourcemanager.h"

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

// A protocol over a race table of monsters 1 to `races` with categories 0
// to 4, every twentieth a boss, at the given version, and a script state.
struct RaceTableSession
{
    RaceTableSession(uint32_t races, uint16_t version, const std::string& name)
    {
        g_logger.setLevel(Fw::LogFatal);
        g_gameConfig.setLastSupportedVersion(1600);
        g_game.setClientVersion(version);
        g_game.setProtocolVersion(version);
        qentest::FixtureTypes types;
        for (uint32_t id = 1; id <= races; ++id) {
            RaceType& race = types.races.emplace_back();
            race.raceId = id;
            race.name = "Race " + std::to_string(id);
            race.hasCategory = true;
            race.category = id % 5;
            race.boss = id % 20 == 0;
            race.outfit.type = static_cast<uint16_t>(id % 500 + 1);
        }
        folder = std::filesystem::temp_directory_path() / ("qen-bench-" + name + "-" + std::to_string(::getpid()));
        types.writeRaceTable(folder);
        g_resources.init(nullptr);
        g_resources.addSearchPath(folder.string(), true);
        g_things.init();
        g_things.loadStaticData("/");
        protocol = std::make_shared<qentest::CapturingProtocolGame>();
    }
    ~RaceTableSession()
    {
        g_things.clear();
        g_resources.terminate();
        std::filesystem::remove_all(folder);
    }
    RaceTableSession(const RaceTableSession&) = delete;
    RaceTableSession& operator=(const RaceTableSession&) = delete;

    std::filesystem::path folder;
    qentest::GameScript script;
    std::shared_ptr<qentest::CapturingProtocolGame> protocol;
};
