#pragma once

#include <cstdint>

namespace windowtest {

// The pinned clock time shared by every window fixture of the process: suites
// run one after another in one process, and the window's timers must never
// see the clock go back.
inline int64_t& pinnedMicros()
{
    static int64_t now = 10'000'000;
    return now;
}

}
