#pragma once

#include <cstdint>

// Heap allocations of the whole benchmark program so far.
uint64_t allocationCount();
