#pragma once

#include "game/records/questrecords.h"

// Script tables of the quest, bosstiary, soulseal and blessing records,
// keyed by their field names. A boss slot's data key is there only when the
// server sent the data.
int push_luavalue(const BosstiaryEntry& entry);
int push_luavalue(const BossSlotData& data);
int push_luavalue(const UnlockedBoss& boss);
int push_luavalue(const BosstiarySlots& slots);
int push_luavalue(const SoulsealEntry& entry);
int push_luavalue(const BlessEntry& entry);
int push_luavalue(const BlessLogEntry& entry);
int push_luavalue(const BlessDialogData& data);
