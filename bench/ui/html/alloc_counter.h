#pragma once

#include <cstdint>

// Heap allocations made by this program so far (every operator new).
uint64_t allocationCount();
