#include "game/protocol/core/protocolgame.h"

#include "app/core/logger.h"
#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <string>
#include <vector>

namespace {

enum PreyState : uint8_t {
    PreyLocked = 0,
    PreyInactive = 1,
    PreyActive = 2,
    PreySelection = 3,
    PreySelectionChangeMonster = 4,
    PreyListSelection = 5,
    PreyWildcardSelection = 6,
};

// Every prey data message ends with it; older clients send a 16-bit value
// and no byte.
struct PreyTrailer
{
    uint32_t value{ 0 };
    uint8_t byte{ 0 };
};

PreyTrailer readTrailer(const InputMessagePtr& message)
{
    PreyTrailer trailer;
    if (g_game.getClientVersion() < 1150) {
        trailer.value = message->getU16();
    } else {
        trailer.value = message->getU32();
        trailer.byte = message->getU8();
    }
    return trailer;
}

std::vector<uint16_t> readValues(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<uint16_t> values;
    for (uint16_t i = 0; i < count; ++i)
        values.push_back(message->getU16());
    return values;
}

template<typename... T>
void raise(std::string_view hook, const T&... values)
{
    g_lua.callGlobalField("g_game", hook, values...);
}

// The scripts take a monster list as two parallel lists.
void splitMonsters(const std::vector<ProtocolGame::PreyMonster>& monsters, std::vector<std::string>& names,
                          std::vector<Outfit>& outfits)
{
    for (const ProtocolGame::PreyMonster& monster : monsters) {
        names.push_back(monster.name);
        outfits.push_back(monster.outfit);
    }
}

} // namespace

ProtocolGame::PreyMonster ProtocolGame::getPreyMonster(const InputMessagePtr& message)
{
    PreyMonster monster;
    monster.name = message->getString();
    monster.outfit = getOutfit(message, false);
    return monster;
}

std::vector<ProtocolGame::PreyMonster> ProtocolGame::getPreyMonsterList(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<PreyMonster> monsters;
    for (uint8_t i = 0; i < count; ++i)
        monsters.push_back(getPreyMonster(message));
    return monsters;
}

void ProtocolGame::parsePreyData(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    const uint8_t state = message->getU8();
    switch (state) {
    case PreyLocked: {
        const uint8_t locked = message->getU8();
        const PreyTrailer trailer = readTrailer(message);
        raise("onPreyLocked", slot, locked, trailer.value, trailer.byte);
        break;
    }
    case PreyInactive: {
        const PreyTrailer trailer = readTrailer(message);
        raise("onPreyInactive", slot, trailer.value, trailer.byte);
        break;
    }
    case PreyActive: {
        const PreyMonster monster = getPreyMonster(message);
        const uint8_t first = message->getU8();
        const uint16_t second = message->getU16();
        const uint8_t third = message->getU8();
        const uint16_t fourth = message->getU16();
        const PreyTrailer trailer = readTrailer(message);
        const uint8_t unread = 0;
        raise("onPreyActive", slot, monster.name, monster.outfit, first, second, third, fourth, trailer.value, unread,
              trailer.byte);
        break;
    }
    case PreySelection: {
        const std::vector<PreyMonster> monsters = getPreyMonsterList(message);
        const PreyTrailer trailer = readTrailer(message);
        std::vector<std::string> names;
        std::vector<Outfit> outfits;
        splitMonsters(monsters, names, outfits);
        raise("onPreySelection", slot, names, outfits, trailer.value, trailer.byte);
        break;
    }
    case PreySelectionChangeMonster: {
        const uint8_t first = message->getU8();
        const uint16_t second = message->getU16();
        const uint8_t third = message->getU8();
        const std::vector<PreyMonster> monsters = getPreyMonsterList(message);
        const PreyTrailer trailer = readTrailer(message);
        std::vector<std::string> names;
        std::vector<Outfit> outfits;
        splitMonsters(monsters, names, outfits);
        raise("onPreySelectionChangeMonster", slot, names, outfits, first, second, third, trailer.value, trailer.byte);
        break;
    }
    case PreyListSelection: {
        const std::vector<uint16_t> values = readValues(message);
        const PreyTrailer trailer = readTrailer(message);
        raise("onPreyListSelection", slot, values, trailer.value, trailer.byte);
        break;
    }
    case PreyWildcardSelection: {
        message->getU8();
        message->getU16();
        message->getU8();
        const std::vector<uint16_t> values = readValues(message);
        const PreyTrailer trailer = readTrailer(message);
        raise("onPreyWildcardSelection", slot, values, trailer.value, trailer.byte);
        break;
    }
    default:
        // The state's layout is unknown, so what follows can't be read as opcodes.
        g_logger.warning("ProtocolGame::parsePreyData: unknown prey state {}", state);
        skipRest(message);
        break;
    }
}

void ProtocolGame::parsePreyRerollPrice(const InputMessagePtr& message)
{
    const uint32_t price = message->getU32();
    uint8_t first = 0;
    uint8_t second = 0;
    if (g_game.getProtocolVersion() >= 1230) {
        first = message->getU8();
        second = message->getU8();
        if (!g_game.getFeature(Kvc::GameTaskboard)) {
            message->getU32();
            message->getU32();
            message->getU8();
            message->getU8();
        }
    }
    raise("onPreyRerollPrice", price, first, second);
}

void ProtocolGame::parsePreyFreeRerolls(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    const uint16_t value = message->getU16();
    raise("onPreyFreeRerolls", slot, value);
}

void ProtocolGame::parsePreyTimeLeft(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    const uint16_t timeLeft = message->getU16();
    raise("onPreyTimeLeft", slot, timeLeft);
}
