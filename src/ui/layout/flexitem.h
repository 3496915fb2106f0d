#pragma once

#include "ui/base/declarations.h"

#include <cstddef>
#include <cstdint>
#include <limits>

// One flowing child of a flex container during one layout run. Sizes are
// border-box pixels; positions are relative to the container's padding box.
struct FlexItem
{
    static constexpr double Unbounded = std::numeric_limits<double>::max();

    UIWidgetPtr widget;
    uint64_t documentIndex{ 0 };
    int32_t order{ 0 };
    float grow{ 0.0f };
    float shrink{ 0.0f };
    uint8_t basisKind{ 0 };
    float basisValue{ 0.0f };
    uint8_t alignSelf{ 0 };
    double baseSize{ 0.0 };
    double targetMainSize{ 0.0 };
    double minMainSize{ 0.0 };
    double maxMainSize{ Unbounded };
    double crossSize{ 0.0 };
    double minCrossSize{ 0.0 };
    double maxCrossSize{ Unbounded };
    double mainStartMargin{ 0.0 };
    double mainEndMargin{ 0.0 };
    double crossStartMargin{ 0.0 };
    double crossEndMargin{ 0.0 };
    uint8_t mainStartAuto{ 0 };
    uint8_t mainEndAuto{ 0 };
    double contentMainSize{ 0.0 };
    double mainPosition{ 0.0 };
    double crossPosition{ 0.0 };
    double targetCrossSize{ 0.0 };
    bool crossAuto{ false };
    bool rectChanged{ false };
    // Working marks of one run.
    bool frozen{ false };
    bool resized{ false };

    double outerMainSize() const { return targetMainSize + mainStartMargin + mainEndMargin; }
    double outerCrossSize() const { return targetCrossSize + crossStartMargin + crossEndMargin; }
};

// The items [begin, end) of the sorted item list.
struct FlexLine
{
    size_t begin{ 0 };
    size_t end{ 0 };
    double crossSize{ 0.0 };
    double mainSize{ 0.0 };
    double crossOffset{ 0.0 };
};
