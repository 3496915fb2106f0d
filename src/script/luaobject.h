#pragma once

#include "app/core/luaobject.h"

#include <string_view>

// The script side of a LuaObject: its field table in the current script
// state. All of them run on the script thread.

// Pops the value on the top into the field table under the key, creating
// the table on the first store.
void luaSetField(LuaObject& object, std::string_view key);
// Pushes the value under the key (nil without a field table).
void getLuaField(const LuaObject& object, std::string_view key);
bool hasLuaField(const LuaObject& object, std::string_view key);
void clearLuaField(LuaObject& object, std::string_view key);
// Pushes the field table, nil when the object has none.
void getLuaFieldsTable(const LuaObject& object);
// The field table's reference in the current state, -1 for none.
int getLuaFieldsTableRef(const LuaObject& object);
