#pragma once

#include "game/records/trackerrecords.h"

// Script tables of the tracker records, keyed by their field names.
int push_luavalue(const PartyMemberData& data);
int push_luavalue(const PartyMemberName& name);
int push_luavalue(const BossCooldownEntry& entry);
