#pragma once

// CSS-like wrap settings of a widget text.
struct TextWrapOptions
{
    enum WordBreak
    {
        WordBreakNormal = 0,
        WordBreakBreakAll = 1,
        WordBreakKeepAll = 2 // wraps as normal
    };
    enum OverflowWrap
    {
        OverflowWrapNormal = 0,
        OverflowWrapBreakWord = 1,
        OverflowWrapAnywhere = 2
    };
    enum Hyphens
    {
        HyphensNone = 0,
        HyphensManual = 1,
        HyphensAuto = 2
    };

    int wordBreak{ WordBreakNormal };
    int overflowWrap{ OverflowWrapBreakWord };
    int hyphens{ HyphensManual };
};
