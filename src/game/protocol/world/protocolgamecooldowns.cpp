#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/creatures/localplayer.h"
#include "game/protocol/core/protocolgamewidths.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <string>

using namespace protocolwidth;

namespace {

enum PassiveKind : uint8_t {
    PassiveCooldown = 0,
    PassiveUnused = 1,
};

enum MonkKind : uint8_t {
    MonkHarmony = 0,
    MonkSerene = 1,
    MonkVirtues = 2,
};

template<typename... T>
void raise(std::string_view hook, const T&... values)
{
    g_lua.callGlobalField("g_game", hook, values...);
}

} // namespace

void ProtocolGame::parseSpellDelay(const InputMessagePtr& message)
{
    const uint16_t spellId = u8OrU16(message, g_game.getFeature(Kvc::GameUshortSpell));
    const uint32_t delay = message->getU32();
    raise("onSpellCooldown", spellId, delay);
}

void ProtocolGame::parseSpellGroupDelay(const InputMessagePtr& message)
{
    const uint8_t groupId = message->getU8();
    const uint32_t delay = message->getU32();
    raise("onSpellGroupCooldown", groupId, delay);
}

void ProtocolGame::parseMultiUseDelay(const InputMessagePtr& message)
{
    const uint32_t delay = message->getU32();
    raise("onMultiUseCooldown", delay);
}

void ProtocolGame::parseRestingAreaState(const InputMessagePtr& message)
{
    const uint8_t first = message->getU8();
    const uint8_t second = message->getU8();
    const std::string text = message->getString();
    raise("onRestingAreaState", first, second, text);
}

// An unknown kind has a layout the client cannot know: the rest of the
// message is dropped rather than read as opcodes.
void ProtocolGame::parsePassiveCooldown(const InputMessagePtr& message)
{
    skip(message, 1);
    const uint8_t kind = message->getU8();
    switch (kind) {
    case PassiveCooldown: {
        const uint32_t current = message->getU32();
        const uint32_t maximum = message->getU32();
        const bool canDecay = message->getU8() != 0;
        raise("onPassiveData", current, maximum, canDecay);
        break;
    }
    case PassiveUnused:
        skip(message, 2);
        break;
    default:
        g_logger.warning("ProtocolGame::parsePassiveCooldown: unknown kind {}", kind);
        skipRest(message);
        break;
    }
}

void ProtocolGame::parseMonkData(const InputMessagePtr& message)
{
    const uint8_t kind = message->getU8();
    switch (kind) {
    case MonkHarmony: {
        const uint8_t harmony = message->getU8();
        if (m_localPlayer)
            m_localPlayer->setHarmony(harmony);
        break;
    }
    case MonkSerene: {
        const bool serene = message->getU8() != 0;
        if (m_localPlayer)
            m_localPlayer->setSerene(serene);
        break;
    }
    case MonkVirtues: {
        const uint8_t count = message->getU8();
        message->requireBytes(count * 2u);
        for (uint8_t i = 0; i < count; ++i)
            g_logger.debug("Unused virtue {} TO-DO L4381", message->getU16());
        break;
    }
    default:
        g_logger.warning("ProtocolGame::parseMonkData: unknown kind {}", kind);
        skipRest(message);
        break;
    }
}
