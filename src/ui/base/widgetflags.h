#pragma once

#include <cstdint>

// UIWidget::propertyFlags: what was set on the widget itself and marks of
// pending work. The values are part of the script interface.
enum WidgetFlag : uint64_t
{
    FlagTextWrap = 1ull << 0,
    FlagTextVerticalAutoResize = 1ull << 1,
    FlagTextHorizontalAutoResize = 1ull << 2,
    FlagTextOnlyUpperCase = 1ull << 3,
    FlagExplicitlyEnabled = 1ull << 4,
    FlagExplicitlyVisible = 1ull << 5,
    FlagFocusable = 1ull << 6,
    FlagFixedSize = 1ull << 7,
    FlagPhantom = 1ull << 8,
    FlagDraggable = 1ull << 9,
    FlagDestroyed = 1ull << 10,
    FlagClipping = 1ull << 11,
    FlagIdInParentFields = 1ull << 12,
    FlagGeometryEventPending = 1ull << 13,
    FlagMovePending = 1ull << 14,
    FlagLoadingStyle = 1ull << 15,
    FlagStyleUpdatePending = 1ull << 16,
    FlagFirstOnStyle = 1ull << 17,
    FlagImageBordered = 1ull << 18,
    FlagImageFixedRatio = 1ull << 19,
    FlagImageRepeated = 1ull << 20,
    FlagImageSmooth = 1ull << 21,
    FlagImageAutoResize = 1ull << 22,
    FlagImageIndividualAnimation = 1ull << 23,
    FlagChildIndexStatesPending = 1ull << 24,
    FlagUpdatesDisabled = 1ull << 25,
    FlagHtmlRelayoutPending = 1ull << 26,
    FlagHtmlUpdatePending = 1ull << 27
};

enum OverflowType : uint8_t
{
    OverflowVisible = 0,
    OverflowHidden = 1,
    OverflowScroll = 2,
    OverflowAuto = 3,
    OverflowClip = 4
};
