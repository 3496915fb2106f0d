#pragma once

#include <cstdint>
#include <span>

namespace qen::updater {

// Data compiled into the program (made by the build from the font package
// and the window's own art).
std::span<const uint8_t> embeddedRegularFont();
std::span<const uint8_t> embeddedBoldFont();
std::span<const uint8_t> embeddedWordmarkPng(); // 520 × 66 RGBA
std::span<const uint8_t> embeddedBannerPng();   // 960 × 240 RGB

} // namespace qen::updater
