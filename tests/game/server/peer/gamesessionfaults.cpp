#include "game/server/peer/gamesession.h"
#include "game/server/peer/loopbackserver.h"

namespace loopback {

using qentest::ServerMessageBuilder;
using qentest::WireCreature;
using qentest::WirePosition;
using Fault = GameWorld::Fault;

namespace {

// Creatures a message: well inside a frame.
constexpr int CrowdPerMessage = 500;
constexpr uint32_t NeverSentId = 0x7FFFFFF0;

}

void GameSession::commitFault()
{
    switch (m_world.fault) {
    case Fault::None:
    case Fault::CloseAccountLogin:
    case Fault::CutCharacterList:
    case Fault::CloseGameLogin:
    case Fault::IgnoreSteps:
        return;
    case Fault::CutMap: {
        const std::string map = message().fullMap(m_center, m_world.awareRange, tiles()).bytes();
        send(map.substr(0, map.size() / 2));
        return;
    }
    case Fault::UnknownOpcode:
        send(message().u8(0x01).u32(0xDEADBEEF).bytes());
        return;
    case Fault::UnknownCreature: {
        WireCreature stranger;
        stranger.form = WireCreature::Form::Known;
        stranger.id = NeverSentId;
        send(message().addThing(m_player.position, 2, stranger).bytes());
        return;
    }
    case Fault::FloorPastTop: {
        ServerMessageBuilder climb = message();
        for (int floor = m_center.z; floor >= 0; --floor)
            climb.floorChangeUp({ m_center.x, m_center.y, static_cast<uint8_t>(floor) }, m_world.awareRange, tiles());
        send(climb.bytes());
        return;
    }
    case Fault::CrowdedView: {
        const qentest::AwareRange& range = m_world.awareRange;
        for (int first = 0; first < GameWorld::CrowdSize; first += CrowdPerMessage) {
            ServerMessageBuilder crowd = message();
            for (int i = first; i < first + CrowdPerMessage; ++i) {
                const int square = i % (range.width() * range.height());
                const WirePosition pos{ static_cast<uint16_t>(m_center.x - range.left + square % range.width()),
                                        static_cast<uint16_t>(m_center.y - range.top + square / range.width()), m_center.z };
                WireCreature creature;
                creature.id = GameWorld::CrowdFirstId + static_cast<uint32_t>(i);
                creature.name = "Crowd";
                creature.outfit = m_player.outfit;
                crowd.addThing(pos, 0xFF, creature);
            }
            send(crowd.bytes());
        }
        return;
    }
    case Fault::RefuseAndClose:
        sendAndClose(message().loginError(logintext::UnknownPacket).bytes());
        return;
    case Fault::DisconnectMidMessage: {
        const std::string frame = m_codec.frame(message().talk({ m_nextStatement++, "Guide", 0, qentest::servermode772::Say,
                                                                 WirePosition{ m_player.position }, "this line never ends" })
                                                    .bytes());
        sendRawAndClose(frame.substr(0, frame.size() / 2));
        return;
    }
    }
}

}
