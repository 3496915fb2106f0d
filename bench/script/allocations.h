#pragma once

#include <atomic>
#include <cstddef>

// Every C++ heap allocation of the benchmark program, counted by its
// replacement operator new.
namespace benchheap {

extern std::atomic<size_t> allocations;

}
