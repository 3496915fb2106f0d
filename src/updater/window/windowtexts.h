#pragma once

#include "updater/updater.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qen::updater {

// The key of the status line: the state's status (with or without the
// "updater." prefix) when the table has it, else the phase's own.
std::string statusKey(const ProgressState& state);
std::string statusText(const ProgressState& state);
// The detail line: a key's text, plain text as it is, or the phase's detail.
std::string detailText(const ProgressState& state);

// One decimal, with a comma in Portuguese, Polish and Spanish, whatever the
// process locale.
std::string formatDecimal(std::string_view language, double value);
// "12.3 MB", or "12.3 / 45.6 MB" when the total is known.
std::string formatProgress(std::string_view language, uint64_t done, uint64_t total);
std::string formatSpeed(std::string_view language, double bytesPerSecond);
// "42%"; 100% only once every byte is in.
std::string formatPercent(uint64_t done, uint64_t total);

} // namespace qen::updater
