#pragma once

#include <cstddef>

// Heap allocations and bytes of the whole process so far (bench_ui counts
// every operator new).
size_t allocationCount();
size_t allocatedBytes();
