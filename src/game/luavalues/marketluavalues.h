#pragma once

#include "game/records/marketrecords.h"

// Both as arrays in their wire order; 64-bit prices as numbers, exact
// below 2^53. A browsed offer leaves its player name to a list of its own.
int push_luavalue(const MarketOffer& offer);
int push_luavalue(const MarketStatistics& row);
