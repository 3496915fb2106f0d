#pragma once

#include "sound/manager/sounddebugsnapshot.h"

// Script tables of the sound debug snapshot and its list elements; there is
// no reading direction.
int push_luavalue(const SoundChannelStats& channel);
int push_luavalue(const SoundSourceStats& source);
int push_luavalue(const SoundItemStats& item);
int push_luavalue(const SoundEventStats& event);
int push_luavalue(const SoundDebugSnapshot& snapshot);
