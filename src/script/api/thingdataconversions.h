#pragma once

struct MarketData;
struct NPCData;

// A thing type's market record and NPC sale records as script tables.
int push_luavalue(const MarketData& data);
int push_luavalue(const NPCData& data);
