#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Mean wall time of one round of the work, in seconds.
template<typename Work>
double secondsOf(Work&& work, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// The time below which the share q of the times lies, the times reordered.
inline double quantileOf(std::vector<double>& times, double q)
{
    std::sort(times.begin(), times.end());
    return times[static_cast<size_t>(q * static_cast<double>(times.size() - 1) + 0.5)];
}

// The middle of the times (seconds), the times reordered.
inline double medianOf(std::vector<double>& times)
{
    return quantileOf(times, 0.5);
}
