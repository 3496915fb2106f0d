#pragma once

#include "ui/base/csstypes.h"
#include "ui/base/sizelength.h"

#include <cmath>
#include <cstdint>

// Display classes and size rules the HTML layout shares between its steps.
namespace htmldisplay {

inline bool isInlineLevel(uint8_t display)
{
    return display == DisplayInline || display == DisplayInlineBlock || display == DisplayInlineFlex ||
           display == DisplayInlineGrid;
}

inline bool isBlockLike(uint8_t display)
{
    return display == DisplayBlock || display == DisplayFlex || display == DisplayGrid ||
           (display >= DisplayTable && display <= DisplayTableRow) || display == DisplayTableCaption ||
           display == DisplayListItem;
}

inline bool isFlexContainer(uint8_t display)
{
    return display == DisplayFlex || display == DisplayInlineFlex;
}

inline bool isTablePart(uint8_t display)
{
    return display >= DisplayTableRowGroup && display <= DisplayTableCaption;
}

inline bool isRowGroup(uint8_t display)
{
    return display == DisplayTableRowGroup || display == DisplayTableHeaderGroup || display == DisplayTableFooterGroup;
}

// Auto, fit-content or percent: a size the layout computes.
inline bool isComputedUnit(uint8_t unit)
{
    return unit == SizeLength::Auto || unit == SizeLength::FitContent || unit == SizeLength::Percent;
}

inline bool isContentUnit(uint8_t unit)
{
    return unit == SizeLength::Auto || unit == SizeLength::FitContent;
}

inline bool isStale(const SizeLength& length, int32_t generation)
{
    return length.resolvedGeneration != generation;
}

inline int percentOf(int base, int32_t percent)
{
    return static_cast<int>(std::lround(static_cast<double>(base) * percent / 100.0));
}

}
