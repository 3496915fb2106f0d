#pragma once

#include "game/records/forgerecords.h"

// Script tables of the forge records, keyed by their field names; prices
// are numbers, exact below 2^53. The convergence dust keys are there only
// when the forge has convergence.
int push_luavalue(const ForgeItem& item);
int push_luavalue(const ForgeTransfer& transfer);
int push_luavalue(const ForgeOpenData& data);
int push_luavalue(const ForgeHistoryEntry& entry);
int push_luavalue(const ForgeResultData& data);
int push_luavalue(const ForgeTierPrice& price);
int push_luavalue(const ForgeClassPrices& prices);
int push_luavalue(const ForgeGrade& grade);
int push_luavalue(const ForgeData& data);
