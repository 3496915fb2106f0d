#pragma once

#include "../../benchfiles.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/kit/capturingprotocolgame.h"
#include "game/kit/gamescript.h"
#include "game/kit/worldtypes.h"
#include "game/map/core/map.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "net/inputmessage.h"

#include <memory>

namespace protocolbench {

// A 772 session over the real map and the loopback world's thing types,
// with the features its scripts set.
struct WorldSession
{
    WorldSession()
    {
        g_logger.setLevel(Fw::LogFatal);
        g_gameConfig.setLastSupportedVersion(1100);
        files.write("world.dat", qentest::worldTypes().dat());
        g_gameHook.setClientVersion(qentest::FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        g_things.init();
        loaded = g_things.loadDat("/world.dat");
        g_game.setClientVersion(772);
        g_game.setProtocolVersion(772);
        for (const int feature : { Kvc::GameClientPing, Kvc::GameMessageStatements, Kvc::GameLoginPacketEncryption,
                                   Kvc::GameLevelU16, Kvc::GameSoul })
            g_game.enableFeature(static_cast<uint8_t>(feature));
        g_map.init();
        // A live dispatcher: the events a message posts are queued and run,
        // as the processing loop pays for them.
        g_dispatcher.init();
        // The map's text tasks run as the client's text thread runs them.
        g_textDispatcher.init();
        protocol = std::make_shared<qentest::CapturingProtocolGame>();
    }
    ~WorldSession()
    {
        g_map.shutdown();
        g_dispatcher.poll();
        g_textDispatcher.poll();
        g_things.clear();
    }

    // Runs the message once per call, read from its start each time; the
    // events and text tasks it posted run after it, as the processing loop
    // and the text thread would run them.
    void receive(const InputMessagePtr& message)
    {
        message->setReadPos(message->getHeaderPos());
        protocol->receive(message);
        g_dispatcher.poll();
        g_textDispatcher.poll();
    }

    BenchFiles files{ "protocol" };
    qentest::GameScript script;
    std::shared_ptr<qentest::CapturingProtocolGame> protocol;
    bool loaded{ false };
};

}
