#pragma once

#include "game/session/game.h"
#include "game/records/inspectionrecords.h"
#include "game/base/outfit.h"
#include "game/base/position.h"

// Script values of the game's records. A position is a table {x, y, z}; the
// invalid position is nil, and a value that is no table does not convert.
int push_luavalue(const Position& position);
bool luavalue_cast(int index, Position& out);

// An outfit is a table of its look; the keys of features that are off are
// neither written nor read. The category is not part of it.
int push_luavalue(const Outfit& outfit);
bool luavalue_cast(int index, Outfit& out);

// The session's records: unjustified points as a table of their seven
// keys, a VIP as the list of its six fields, a channel as {id, name}.
int push_luavalue(const Game::UnjustifiedPoints& points);
// The seven keys back, what is missing or no number as 0; false for a value
// that is no table, which leaves the record.
bool luavalue_cast(int index, Game::UnjustifiedPoints& out);
int push_luavalue(const Game::Vip& vip);
int push_luavalue(const Game::Channel& channel);

// Inspection and imbuement records as keyed tables, their lists as arrays.
int push_luavalue(const InspectionDescription& description);
int push_luavalue(const InspectionInventoryItem& entry);
int push_luavalue(const CharacterInspectionData& data);
int push_luavalue(const ItemDetailData& data);
int push_luavalue(const ImbuementSource& source);
int push_luavalue(const Imbuement& imbuement);
// A tracked item's slots sit at index + 1, each {id = index, name, iconId,
// duration, state}; empty slots stay nil.
int push_luavalue(const ImbuementTrackerItem& entry);
