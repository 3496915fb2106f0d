#pragma once

#include <cstdint>

// GL calls issued by the painter and its programs, for tests and benchmarks
// that check redundant state changes stay at zero. Main thread only.
struct GlCounters
{
    uint64_t drawCalls{ 0 };
    uint64_t stateCalls{ 0 };
    uint64_t useProgramCalls{ 0 };
    uint64_t uniformUploads{ 0 };
    uint64_t linkCalls{ 0 };

    static GlCounters& get();
    static void reset() { get() = GlCounters(); }
};
