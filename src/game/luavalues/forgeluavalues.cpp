#include "game/luavalues/forgeluavalues.h"

#include "script/luainterface.h"
#include "script/luavaluecasts.h"

using luavalue::setField;

int push_luavalue(const ForgeItem& item)
{
    g_lua.createTable(0, 3);
    setField("id", item.id);
    setField("tier", item.tier);
    setField("count", item.count);
    return 1;
}

int push_luavalue(const ForgeTransfer& transfer)
{
    g_lua.createTable(0, 2);
    setField("donors", transfer.donors);
    setField("receivers", transfer.receivers);
    return 1;
}

int push_luavalue(const ForgeOpenData& data)
{
    g_lua.createTable(0, 5);
    setField("fusionItems", data.fusionItems);
    setField("convergenceFusion", data.convergenceFusion);
    setField("transfers", data.transfers);
    setField("convergenceTransfers", data.convergenceTransfers);
    setField("dustLevel", data.dustLevel);
    return 1;
}

int push_luavalue(const ForgeHistoryEntry& entry)
{
    g_lua.createTable(0, 4);
    setField("createdAt", entry.createdAt);
    setField("actionType", entry.actionType);
    setField("description", entry.description);
    setField("bonus", entry.bonus);
    return 1;
}

int push_luavalue(const ForgeResultData& data)
{
    g_lua.createTable(0, 9);
    setField("actionType", data.actionType);
    setField("convergence", data.convergence);
    setField("success", data.success);
    setField("leftItemId", data.leftItemId);
    setField("leftTier", data.leftTier);
    setField("rightItemId", data.rightItemId);
    setField("rightTier", data.rightTier);
    setField("bonus", data.bonus);
    setField("coreCount", data.coreCount);
    return 1;
}

int push_luavalue(const ForgeTierPrice& price)
{
    g_lua.createTable(0, 2);
    setField("tier", price.tier);
    setField("price", price.price);
    return 1;
}

int push_luavalue(const ForgeClassPrices& prices)
{
    g_lua.createTable(0, 2);
    setField("classId", prices.classId);
    setField("tiers", prices.tiers);
    return 1;
}

int push_luavalue(const ForgeGrade& grade)
{
    g_lua.createTable(0, 2);
    setField("tier", grade.tier);
    setField("exaltedCores", grade.exaltedCores);
    return 1;
}

int push_luavalue(const ForgeData& data)
{
    g_lua.createTable(0, 18);
    setField("classPrices", data.classPrices);
    setField("fusionGrades", data.fusionGrades);
    setField("convergenceFusionPrices", data.convergenceFusionPrices);
    setField("convergenceTransferPrices", data.convergenceTransferPrices);
    setField("dustPercent", data.dustPercent);
    setField("dustToSliver", data.dustToSliver);
    setField("sliverToCore", data.sliverToCore);
    setField("dustPercentUpgrade", data.dustPercentUpgrade);
    setField("maxDustLevel", data.maxDustLevel);
    setField("maxDustCap", data.maxDustCap);
    setField("normalDustFusion", data.normalDustFusion);
    if (data.hasConvergence)
        setField("convergenceDustFusion", data.convergenceDustFusion);
    setField("normalDustTransfer", data.normalDustTransfer);
    if (data.hasConvergence)
        setField("convergenceDustTransfer", data.convergenceDustTransfer);
    setField("fusionChanceBase", data.fusionChanceBase);
    setField("fusionChanceImproved", data.fusionChanceImproved);
    setField("fusionReduceTierLoss", data.fusionReduceTierLoss);
    setField("hasConvergence", data.hasConvergence);
    return 1;
}
