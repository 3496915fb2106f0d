#pragma once

#include "game/records/dailyrewardrecords.h"

// Script tables of the daily reward records, keyed by their field names.
int push_luavalue(const DailyRewardItem& item);
int push_luavalue(const DailyRewardBundleItem& bundle);
int push_luavalue(const DailyRewardDay& day);
int push_luavalue(const DailyRewardBonus& bonus);
int push_luavalue(const DailyRewardData& data);
