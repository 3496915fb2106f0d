#pragma once

#include <atomic>
#include <cstddef>

// Heap use of this benchmark program: allocations, live and peak bytes,
// counted by its replacement operator new from each block's usable size.
namespace thingsheap {

extern std::atomic<size_t> allocations;
extern std::atomic<size_t> liveBytes;
extern std::atomic<size_t> peakBytes;

}
