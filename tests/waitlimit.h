#pragma once

// Instrumented builds run several times slower: waits for another thread,
// process or server stretch with them, so a busy machine fails no sound test.

#include <chrono>

namespace testwait {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int Slowdown = 4;
#else
inline constexpr int Slowdown = 1;
#endif

template<typename Duration>
constexpr Duration scaled(Duration limit)
{
    return limit * Slowdown;
}

}
