#pragma once

#include "game/records/bestiaryrecords.h"

// Script tables of the bestiary and charm records, keyed by their field
// names. A monster's keys from charmValue on are there only above level 1,
// combat (element e at index e + 1) and location only above level 2. The
// reset cost is a number: exact below 2^53.
int push_luavalue(const BestiaryClass& entry);
int push_luavalue(const BestiaryOverviewMonster& monster);
int push_luavalue(const BestiaryLootItem& item);
int push_luavalue(const BestiaryMonsterData& data);
int push_luavalue(const CharmData& charm);
int push_luavalue(const BestiaryCharmsData& data);
