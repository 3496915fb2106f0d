#pragma once

#include <atomic>
#include <cstddef>

// Heap use of the benchmark program, counted by its replacement operator new.
namespace benchheap {

extern std::atomic<size_t> allocations;
extern std::atomic<size_t> bytes;
// The calling thread's share: a loopback server in the same process
// allocates on threads of its own.
size_t threadAllocations();

}
