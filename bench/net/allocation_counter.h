#pragma once

#include "../allocations.h"

// Every C++ heap allocation of the benchmark program.
inline std::atomic<size_t>& g_allocations = benchheap::allocations;
