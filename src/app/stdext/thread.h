#pragma once

#include <cstdint>

namespace stdext {

// A process-wide index per thread, assigned on first use (0, 1, ...) and
// never handed out twice.
uint32_t get_thread_id();

}
