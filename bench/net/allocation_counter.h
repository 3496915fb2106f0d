#pragma once

#include <atomic>
#include <cstddef>

// Every C++ heap allocation of the benchmark program (operator new is
// replaced in allocation_counter.cpp).
extern std::atomic<size_t> g_allocations;
