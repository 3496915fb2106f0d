#pragma once

#include <vector>

struct MarketData;
struct NPCData;

// A thing type's market record and NPC sale records as script tables.
int push_luavalue(const MarketData& data);
int push_luavalue(const NPCData& data);

// Reads of those tables: a value that is no table is refused and leaves the
// record; missing or mistyped keys read 0 or the empty text. The sale list
// is appended to, one record per element that is a table.
bool luavalue_cast(int index, MarketData& out);
bool luavalue_cast(int index, std::vector<NPCData>& out);
