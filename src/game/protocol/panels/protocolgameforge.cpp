#include "game/protocol/core/protocolgame.h"

#include "game/luavalues/forgeluavalues.h"
#include "game/session/game.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

#include <vector>

// Counts are never reserved: a count the bytes left cannot hold fails on
// the read instead of allocating for it.

namespace {

std::vector<ForgeTierPrice> readTierPrices(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<ForgeTierPrice> prices;
    for (uint8_t i = 0; i < count; ++i) {
        ForgeTierPrice& price = prices.emplace_back();
        price.tier = message->getU8();
        price.price = message->getU64();
    }
    return prices;
}

ForgeItem readForgeItem(const InputMessagePtr& message, bool withTier)
{
    ForgeItem item;
    item.id = message->getU16();
    if (withTier)
        item.tier = message->getU8();
    item.count = message->getU16();
    return item;
}

std::vector<ForgeTransfer> readTransfers(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<ForgeTransfer> transfers;
    for (uint8_t i = 0; i < count; ++i) {
        ForgeTransfer& transfer = transfers.emplace_back();
        const uint16_t donors = message->getU16();
        for (uint16_t d = 0; d < donors; ++d)
            transfer.donors.push_back(readForgeItem(message, true));
        const uint16_t receivers = message->getU16();
        for (uint16_t r = 0; r < receivers; ++r)
            transfer.receivers.push_back(readForgeItem(message, false));
    }
    return transfers;
}

} // namespace

void ProtocolGame::parseItemClasses(const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    ForgeData data;
    const uint8_t classes = message->getU8();
    for (uint8_t i = 0; i < classes; ++i) {
        ForgeClassPrices& prices = data.classPrices.emplace_back();
        prices.classId = message->getU8();
        prices.tiers = readTierPrices(message);
    }
    data.hasConvergence = g_game.getFeature(Kvc::GameForgeConvergence);

    if (!g_game.getFeature(Kvc::GameDynamicForgeVariables)) {
        // The fixed rules the server sends here are the ones the client already knows.
        uint32_t fixed = version >= 1316 ? 13 : 11;
        if (data.hasConvergence)
            fixed += 2;
        skip(message, fixed);
        g_lua.callGlobalField("g_game", "forgeData", data);
        return;
    }

    const uint8_t grades = message->getU8();
    for (uint8_t i = 0; i < grades; ++i) {
        ForgeGrade& grade = data.fusionGrades.emplace_back();
        grade.tier = message->getU8();
        grade.exaltedCores = message->getU8();
    }
    if (data.hasConvergence) {
        data.convergenceFusionPrices = readTierPrices(message);
        data.convergenceTransferPrices = readTierPrices(message);
    }
    data.dustPercent = message->getU8();
    data.dustToSliver = message->getU8();
    data.sliverToCore = message->getU8();
    data.dustPercentUpgrade = message->getU8();
    if (version >= 1316) {
        data.maxDustLevel = message->getU16();
        data.maxDustCap = message->getU16();
    } else {
        data.maxDustLevel = message->getU8();
        data.maxDustCap = message->getU8();
    }
    data.normalDustFusion = message->getU8();
    if (data.hasConvergence)
        data.convergenceDustFusion = message->getU8();
    data.normalDustTransfer = message->getU8();
    if (data.hasConvergence)
        data.convergenceDustTransfer = message->getU8();
    data.fusionChanceBase = message->getU8();
    data.fusionChanceImproved = message->getU8();
    data.fusionReduceTierLoss = message->getU8();
    g_lua.callGlobalField("g_game", "forgeData", data);
}

void ProtocolGame::parseOpenForge(const InputMessagePtr& message)
{
    ForgeOpenData data;
    const uint16_t fusionItems = message->getU16();
    for (uint16_t i = 0; i < fusionItems; ++i) {
        message->getU8();
        data.fusionItems.push_back(readForgeItem(message, true));
    }
    const uint16_t groups = message->getU16();
    for (uint16_t g = 0; g < groups; ++g) {
        std::vector<ForgeItem>& group = data.convergenceFusion.emplace_back();
        const uint8_t items = message->getU8();
        for (uint8_t i = 0; i < items; ++i)
            group.push_back(readForgeItem(message, true));
    }
    data.transfers = readTransfers(message);
    data.convergenceTransfers = readTransfers(message);
    data.dustLevel = message->getU16();
    g_lua.callGlobalField("g_game", "onOpenForge", data);
}

void ProtocolGame::parseBrowseForgeHistory(const InputMessagePtr& message)
{
    const uint16_t first = message->getU16();
    const uint16_t second = message->getU16();
    const uint8_t count = message->getU8();
    std::vector<ForgeHistoryEntry> entries;
    for (uint8_t i = 0; i < count; ++i) {
        ForgeHistoryEntry& entry = entries.emplace_back();
        entry.createdAt = message->getU32();
        entry.actionType = message->getU8();
        entry.description = message->getString();
        entry.bonus = message->getU8();
    }
    g_lua.callGlobalField("g_game", "onBrowseForgeHistory", first, second, count, entries);
}

void ProtocolGame::parseCloseForgeWindow(const InputMessagePtr&)
{
    g_lua.callGlobalField("g_game", "onCloseForgeCloseWindows");
}

void ProtocolGame::parseForgeResult(const InputMessagePtr& message)
{
    if (g_game.getClientVersion() < 1281)
        return;
    ForgeResultData data;
    data.actionType = message->getU8();
    data.convergence = message->getU8() == 1;
    data.success = message->getU8() == 1;
    data.leftItemId = message->getU16();
    data.leftTier = message->getU8();
    data.rightItemId = message->getU16();
    data.rightTier = message->getU8();
    if (data.actionType == 1) {
        message->getU8();
    } else {
        data.bonus = message->getU8();
        if (data.bonus == 2) {
            data.coreCount = message->getU8();
        } else if (data.bonus >= 4 && data.bonus <= 8) {
            data.leftItemId = message->getU16();
            data.leftTier = message->getU8();
        }
    }
    g_lua.callGlobalField("g_game", "forgeResultData", data);
}
