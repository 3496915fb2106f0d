#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/base/outfit.h"
#include "net/gamefeature.h"
#include "net/outputmessage.h"

namespace {

namespace clientop {
constexpr uint8_t RequestOutfit = 0xD2;
constexpr uint8_t ChangeOutfit = 0xD3;
}

} // namespace

void ProtocolGame::sendRequestOutfit() { sendOpcode(clientop::RequestOutfit); }

void ProtocolGame::sendChangeOutfit(const Outfit& outfit)
{
    const uint16_t version = g_game.getClientVersion();
    const auto message = requestOf(clientop::ChangeOutfit);
    if (version >= 1281)
        message->addU8(0);
    if (g_game.getFeature(Kvc::GameLooktypeU16))
        message->addU16(outfit.getId());
    else
        message->addU8(static_cast<uint8_t>(outfit.getId()));
    message->addU8(outfit.getHead());
    message->addU8(outfit.getBody());
    message->addU8(outfit.getLegs());
    message->addU8(outfit.getFeet());
    if (g_game.getFeature(Kvc::GamePlayerAddons))
        message->addU8(outfit.getAddons());
    if (g_game.getFeature(Kvc::GamePlayerMounts)) {
        message->addU16(outfit.getMount());
        // The mount's colours are not chosen here.
        if (version >= 1281)
            message->addU32(0);
    }
    if (version >= 1334)
        message->addU8(outfit.getMount() != 0 ? 1 : 0);
    if (g_game.getFeature(Kvc::GamePlayerFamiliars))
        message->addU16(outfit.getFamiliar());
    if (version >= 1281)
        message->addU8(0);
    if (g_game.getFeature(Kvc::GameWingsAurasEffectsShader)) {
        message->addU16(outfit.getWing());
        message->addU16(outfit.getAura());
        message->addU16(outfit.getEffect());
        message->addString(outfit.getShader());
    }
    send(message);
}
