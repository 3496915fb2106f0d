#pragma once

#include <cstddef>

// Heap allocations made by the calling thread: the loopback server's
// threads in this process allocate beside the client's.
namespace benchheap {

size_t threadAllocations();

}
