#pragma once

#include <functional>
#include <memory>

class LuaInterface;
class LuaObject;
class LuaException;
class LuaBadValueCastException;
class LuaBadNumberOfArgumentsException;

using LuaObjectPtr = std::shared_ptr<LuaObject>;

// An engine function as scripts see it: reads its arguments from the stack
// of g_lua (the first at index 1), pushes its results and returns their count.
using LuaCppFunction = std::function<int(LuaInterface*)>;
