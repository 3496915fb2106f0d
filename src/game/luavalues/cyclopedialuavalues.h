#pragma once

#include "game/records/cyclopediarecords.h"

// Script tables of the character pages, keyed by their field names; the
// experience goes under "xperiencee", a number exact below 2^53, as are
// the unsigned 32-bit fields.
int push_luavalue(const CyclopediaCharacterGeneralStats& stats);
int push_luavalue(const CyclopediaCharacterCombatStats& stats);
int push_luavalue(const CyclopediaElementValue& entry);
int push_luavalue(const CyclopediaWeaponAccuracy& entry);
int push_luavalue(const CyclopediaTargetDamage& entry);
int push_luavalue(const CyclopediaSkillBonus& entry);
int push_luavalue(const CyclopediaCharacterOffenceStats& stats);
int push_luavalue(const CyclopediaCharacterDefenceStats& stats);
int push_luavalue(const CyclopediaTimedBonus& entry);
int push_luavalue(const CyclopediaAugment& entry);
int push_luavalue(const CyclopediaCharacterMiscStats& stats);
int push_luavalue(const CyclopediaCharacterRecentDeath& death);
int push_luavalue(const CyclopediaCharacterRecentPvpKill& kill);
int push_luavalue(const CyclopediaCharacterItem& item);
int push_luavalue(const CyclopediaCharacterItemSummary& summary);
int push_luavalue(const CyclopediaCharacterColors& colors);
int push_luavalue(const CyclopediaCharacterOutfit& outfit);
int push_luavalue(const CyclopediaCharacterMount& mount);
int push_luavalue(const CyclopediaCharacterFamiliar& familiar);
