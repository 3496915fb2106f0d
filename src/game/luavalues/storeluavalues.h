#pragma once

#include "game/records/storerecords.h"

// Script tables of the store records. Which keys a store offer carries
// depends on the client version the game runs with.
int push_luavalue(const StoreCategory& category);
int push_luavalue(const StoreHistoryEntry& entry);
int push_luavalue(const StoreSubOffer& offer);
int push_luavalue(const StoreOffer& offer);
int push_luavalue(const StoreHomeOffer& offer);
int push_luavalue(const StoreBanner& banner);
int push_luavalue(const StoreData& data);
