#pragma once

#include <cstdint>
#include <span>

namespace qen::updater {

// Data compiled into the program by the build: DejaVu Sans and DejaVu Sans
// Bold from fonts-dejavu-core (2048 units per em; the drawing reads the
// number from each font's head table), and the window's two pictures drawn
// from their descriptions in art/.
std::span<const uint8_t> embeddedRegularFont();
std::span<const uint8_t> embeddedBoldFont();
std::span<const uint8_t> embeddedWordmarkPng(); // 520 × 66 RGBA
std::span<const uint8_t> embeddedBannerPng();   // 960 × 240 RGB

} // namespace qen::updater
