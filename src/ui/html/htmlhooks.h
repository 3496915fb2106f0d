#pragma once

#include "app/core/luaobject.h"

#include <string_view>

namespace htmlhooks {

// Whether the object's script side defines the field, through the object's
// handler cache, so that costly arguments are built only for a real call.
bool hasHook(LuaObject& object, std::string_view field);

}
