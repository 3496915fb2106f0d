// The engine libraries' precompiled header: the standard library and the
// third-party headers that the most-included engine headers pull in.
#pragma once
#include "std.h"
#include <boost/unordered/unordered_flat_map.hpp>
#include <fmt/format.h>
#include <lua.hpp>
