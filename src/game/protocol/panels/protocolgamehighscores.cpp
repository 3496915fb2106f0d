#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

// The highscore page and the hunting analysers; nothing here is kept.

namespace {

enum ImpactKind : uint8_t
{
    ImpactHeal = 0,
    ImpactDamageDealt = 1,
    ImpactDamageReceived = 2,
};

HighscoreVocation getVocation(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    return { id, message->getString() };
}

} // namespace

void ProtocolGame::parseHighscores(const InputMessagePtr& message)
{
    // A set flag is the whole message: the server has no page to show.
    if (message->getU8() != 0)
        return;
    message->getU8();
    const std::string serverName = message->getString();
    const std::string world = message->getString();
    const uint8_t worldType = message->getU8();
    const uint8_t battlEye = message->getU8();

    // The first vocation is always there and stands for all of them.
    const uint8_t vocationCount = message->getU8();
    getVocation(message);
    std::vector<HighscoreVocation> vocations;
    for (int i = 1; i < vocationCount; ++i)
        vocations.push_back(getVocation(message));
    message->getU32();

    const uint8_t categoryCount = message->getU8();
    std::vector<HighscoreCategory> categories;
    for (uint8_t i = 0; i < categoryCount; ++i) {
        const uint8_t id = message->getU8();
        categories.emplace_back(id, message->getString());
    }
    message->getU8();
    const uint16_t page = message->getU16();
    const uint16_t totalPages = message->getU16();

    const uint8_t entryCount = message->getU8();
    std::vector<HighscoreEntry> entries;
    for (uint8_t i = 0; i < entryCount; ++i) {
        HighscoreEntry& entry = entries.emplace_back();
        auto& [rank, name, title, vocation, entryWorld, level, flag, points] = entry;
        rank = message->getU32();
        name = message->getString();
        title = message->getString();
        vocation = message->getU8();
        entryWorld = message->getString();
        level = message->getU16();
        flag = message->getU8();
        points = message->getU64();
    }
    skip(message, 3);
    const uint32_t timestamp = message->getU32();
    g_game.processHighscores(serverName, world, worldType, battlEye, vocations, categories, page, totalPages, entries, timestamp);
}

void ProtocolGame::parseLootTracker(const InputMessagePtr& message)
{
    const ItemPtr item = getItem(message);
    const std::string name = message->getString();
    g_lua.callGlobalField("g_game", "onLootStats", item, name);
}

void ProtocolGame::parseSupplyTracker(const InputMessagePtr& message)
{
    const uint16_t itemId = message->getU16();
    g_lua.callGlobalField("g_game", "onSupplyTracker", itemId);
}

void ProtocolGame::parseImpactTracker(const InputMessagePtr& message)
{
    const uint8_t kind = message->getU8();
    const uint32_t amount = message->getU32();
    uint8_t effect = 0;
    std::string target;
    if (kind == ImpactDamageDealt || kind == ImpactDamageReceived)
        effect = message->getU8();
    if (kind == ImpactDamageReceived)
        target = message->getString();
    g_lua.callGlobalField("g_game", "onImpactTracker", kind, amount, effect, target);
}

void ProtocolGame::parseKillTracker(const InputMessagePtr& message)
{
    const std::string name = message->getString();
    const Outfit outfit = getOutfit(message, false);
    const uint8_t count = message->getU8();
    std::vector<ItemPtr> items;
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(getItem(message));
    g_lua.callGlobalField("g_game", "onKillTracker", name, outfit, items);
}
