#pragma once

#include <cstdint>

// CSS values that widgets of HTML pages carry. The numbers are part of the
// script interface.
enum DisplayType : uint8_t
{
    DisplayNone = 0,
    DisplayBlock,
    DisplayInline,
    DisplayInlineBlock,
    DisplayFlex,
    DisplayInlineFlex,
    DisplayGrid,
    DisplayInlineGrid,
    DisplayTable,
    DisplayTableRowGroup,
    DisplayTableHeaderGroup,
    DisplayTableFooterGroup,
    DisplayTableRow,
    DisplayTableCell,
    DisplayTableColumnGroup,
    DisplayTableColumn,
    DisplayTableCaption,
    DisplayListItem,
    DisplayRunIn,
    DisplayContents,
    DisplayInitial,
    DisplayInherit
};

enum PositionType : uint8_t
{
    PositionStatic = 0,
    PositionAbsolute = 1,
    PositionRelative = 2
};

enum FloatType : uint8_t
{
    FloatNone = 0,
    FloatLeft,
    FloatRight,
    FloatInlineStart,
    FloatInlineEnd
};

enum ClearType : uint8_t
{
    ClearNone = 0,
    ClearLeft,
    ClearRight,
    ClearBoth,
    ClearInlineStart,
    ClearInlineEnd
};
