#include "script/api/recordtabletest.h"

#include "game/luavalues/forgeluavalues.h"
#include "script/luavaluecasts.h"

#include <string>
#include <vector>

namespace {

ForgeData forgeData(bool convergence)
{
    ForgeData data;
    data.classPrices = { { 1, { { 1, 5000000000u }, { 2, 25000 } } } };
    data.fusionGrades = { { 1, 1 }, { 2, 3 } };
    data.convergenceFusionPrices = { { 1, uint64_t{ 1 } << 40 } };
    data.convergenceTransferPrices = { { 2, 7 } };
    data.dustPercent = 1;
    data.dustToSliver = 2;
    data.sliverToCore = 3;
    data.dustPercentUpgrade = 4;
    data.maxDustLevel = 65535;
    data.maxDustCap = 6;
    data.normalDustFusion = 7;
    data.convergenceDustFusion = 8;
    data.normalDustTransfer = 9;
    data.convergenceDustTransfer = 10;
    data.fusionChanceBase = 11;
    data.fusionChanceImproved = 12;
    data.fusionReduceTierLoss = 13;
    data.hasConvergence = convergence;
    return data;
}

std::string forgeTable(bool convergence)
{
    return std::string(R"({
        classPrices = { { classId = 1, tiers = { { tier = 1, price = 5000000000 }, { tier = 2, price = 25000 } } } },
        fusionGrades = { { tier = 1, exaltedCores = 1 }, { tier = 2, exaltedCores = 3 } },
        convergenceFusionPrices = { { tier = 1, price = 1099511627776 } },
        convergenceTransferPrices = { { tier = 2, price = 7 } },
        dustPercent = 1, dustToSliver = 2, sliverToCore = 3, dustPercentUpgrade = 4, maxDustLevel = 65535,
        maxDustCap = 6, normalDustFusion = 7, normalDustTransfer = 9, fusionChanceBase = 11,
        fusionChanceImproved = 12, fusionReduceTierLoss = 13, )") +
           (convergence ? "convergenceDustFusion = 8, convergenceDustTransfer = 10, hasConvergence = true }"
                        : "hasConvergence = false }");
}

class ForgeTablesTest : public RecordTableTest
{};

TEST_F(ForgeTablesTest, ForgeRecords)
{
    ForgeOpenData open;
    open.fusionItems = { { 3031, 1, 65535 } };
    open.convergenceFusion = { { { 1, 2, 3 } }, {} };
    open.transfers = { { {}, { { 4, 0, 5 } } } };
    open.convergenceTransfers = { { { { 6, 7, 8 } }, { { 9, 0, 10 } } } };
    open.dustLevel = 100;

    expectRows({
        { "forge data, no convergence", pushing(forgeData(false)), forgeTable(false) },
        { "forge data, convergence", pushing(forgeData(true)), forgeTable(true) },
        { "forge data, lists empty", pushing(ForgeData{}),
          "{ classPrices = {}, fusionGrades = {}, convergenceFusionPrices = {}, convergenceTransferPrices = {}, "
          "dustPercent = 0, dustToSliver = 0, sliverToCore = 0, dustPercentUpgrade = 0, maxDustLevel = 0, "
          "maxDustCap = 0, normalDustFusion = 0, normalDustTransfer = 0, fusionChanceBase = 0, "
          "fusionChanceImproved = 0, fusionReduceTierLoss = 0, hasConvergence = false }" },
        { "class prices", pushing(ForgeClassPrices{ 2, {} }), "{ classId = 2, tiers = {} }" },
        { "tier price", pushing(ForgeTierPrice{ 10, 5000000000u }), "{ tier = 10, price = 5000000000 }" },
        { "fusion grade", pushing(ForgeGrade{ 3, 4 }), "{ tier = 3, exaltedCores = 4 }" },
        { "item entry", pushing(ForgeItem{ 3031, 10, 65535 }), "{ id = 3031, tier = 10, count = 65535 }" },
        { "transfer without donors", pushing(ForgeTransfer{ {}, { { 4, 0, 5 } } }),
          "{ donors = {}, receivers = { { id = 4, tier = 0, count = 5 } } }" },
        { "open data", pushing(open),
          "{ fusionItems = { { id = 3031, tier = 1, count = 65535 } }, "
          "convergenceFusion = { { { id = 1, tier = 2, count = 3 } }, {} }, "
          "transfers = { { donors = {}, receivers = { { id = 4, tier = 0, count = 5 } } } }, "
          "convergenceTransfers = { { donors = { { id = 6, tier = 7, count = 8 } }, "
          "receivers = { { id = 9, tier = 0, count = 10 } } } }, dustLevel = 100 }" },
        { "open data, lists empty", pushing(ForgeOpenData{}),
          "{ fusionItems = {}, convergenceFusion = {}, transfers = {}, convergenceTransfers = {}, dustLevel = 0 }" },
        { "result", pushing(ForgeResultData{ 1, true, false, 3031, 2, 3032, 3, 4, 5 }),
          "{ actionType = 1, convergence = true, success = false, leftItemId = 3031, leftTier = 2, "
          "rightItemId = 3032, rightTier = 3, bonus = 4, coreCount = 5 }" },
        { "history entry", pushing(ForgeHistoryEntry{ 3000000000u, 2, std::string("Fused\0!", 7), 255 }),
          R"({ createdAt = 3000000000, actionType = 2, description = "Fused\0!", bonus = 255 })" },
    });
}

} // namespace
