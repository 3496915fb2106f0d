#pragma once

#include <cstdint>

namespace stdext {

// A small process-wide index per thread, assigned on first use (0, 1, ...).
uint16_t get_thread_id();

}
