#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/luavalues/storeluavalues.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

// The store's category tree, balances, purchase results, errors and
// history. Nothing is kept: the scripts' store window owns what it is told.

namespace {

// Top-level categories in message order, each followed by its children;
// a child listed before its parent still lands under it.
std::vector<StoreCategory> categoryTree(const std::vector<StoreCategory>& parsed)
{
    std::vector<StoreCategory> tree;
    for (const StoreCategory& top : parsed) {
        if (!top.parent.empty())
            continue;
        StoreCategory& copy = tree.emplace_back(top);
        for (const StoreCategory& child : parsed) {
            if (child.parent == top.name)
                copy.subCategories.push_back(child);
        }
        // Copied out, since appending below may move the node.
        const std::vector<StoreCategory> children = copy.subCategories;
        tree.insert(tree.end(), children.begin(), children.end());
    }
    return tree;
}

} // namespace

void ProtocolGame::parseStore(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    if (version <= 1100)
        parseCoinBalance(message);

    std::vector<StoreCategory> parsed;
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        StoreCategory category;
        category.name = message->getString();
        if (version <= 1290)
            message->getString();
        if (g_game.getFeature(Kvc::GameIngameStoreHighlights))
            category.state = message->getU8();
        const uint8_t iconCount = message->getU8();
        for (uint8_t j = 0; j < iconCount; ++j)
            category.icons.push_back(message->getString());
        category.parent = message->getString();
        parsed.push_back(std::move(category));
    }
    if (version >= 1332) {
        message->getU8();
        message->getU8();
    }
    g_lua.callGlobalField("g_game", "onParseStoreGetCategories", categoryTree(parsed));
}

void ProtocolGame::parseCoinBalanceUpdating(const InputMessagePtr& message)
{
    const uint8_t flag = message->getU8();
    if (g_game.getClientVersion() <= 1290 || flag == 0)
        return;
    message->getU8();
    message->getU8();
    const uint32_t coins = message->getU32();
    const uint32_t transferable = message->getU32();
    message->getU32();
    if (g_game.getFeature(Kvc::GameTournamentPackets))
        message->getU32();
    g_lua.callGlobalField("g_game", "onParseStoreGetCoin", coins, transferable);
}

void ProtocolGame::parseStoreCompletePurchase(const InputMessagePtr& message)
{
    message->getU8();
    const std::string text = message->getString();
    if (g_game.getClientVersion() <= 1290) {
        const uint32_t coins = message->getU32();
        const uint32_t transferable = message->getU32();
        g_lua.callGlobalField("g_game", "onParseStoreGetCoin", coins, transferable);
    }
    g_lua.callGlobalField("g_game", "onParseStoreGetPurchaseStatus", text);
}

void ProtocolGame::parseStoreError(const InputMessagePtr& message)
{
    const uint8_t type = message->getU8();
    const std::string text = message->getString();
    g_lua.callGlobalField("g_game", "onParseStoreError", text, type);
}

void ProtocolGame::parseShowDescription(const InputMessagePtr& message)
{
    const uint32_t offerId = message->getU32();
    const std::string description = message->getString();
    g_lua.callGlobalField("g_game", "onParseStoreOfferDescriptions", offerId, description);
}

void ProtocolGame::parseStoreTransactionHistory(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    uint32_t first = 0;
    uint32_t second = 0;
    if (version >= 1097) {
        first = message->getU32();
        second = message->getU32();
    } else {
        // The older header is handed on widened, in the place of the pages.
        first = message->getU16();
        second = message->getU8();
    }
    std::vector<StoreHistoryEntry> entries;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        StoreHistoryEntry& entry = entries.emplace_back();
        if (version >= 1291)
            message->getU32();
        entry.time = message->getU32();
        entry.kind = message->getU8();
        entry.amount = static_cast<int32_t>(message->getU32());
        if (version >= 1291)
            entry.extra = message->getU8();
        entry.description = message->getString();
        if (version >= 1291)
            message->getU8();
    }
    g_lua.callGlobalField("g_game", "onParseStoreGetHistory", first, second, entries);
}
