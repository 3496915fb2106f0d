#pragma once

#include "app/util/size.h"

#include <cstdint>

// One CSS length of a widget; the HTML layout fills resolved.
struct SizeLength
{
    bool operator==(const SizeLength&) const = default;

    enum Unit : uint8_t
    {
        Auto = 0,
        FitContent = 1,
        Px = 2,
        Em = 3,
        Percent = 4
    };

    uint8_t unit{ Px };
    int32_t value{ 0 };
    int32_t resolved{ -1 };
    int32_t resolvedGeneration{ 0 };
    bool pending{ false };
};

struct FlexBasis
{
    uint8_t unit{ SizeLength::Auto };
    float value{ 0.0f };
};

// The flex values of a widget as the flexbox layout reads them.
struct FlexStyle
{
    uint8_t display{ 2 };
    uint8_t positionType{ 0 };
    uint8_t flexDirection{ 0 };
    uint8_t flexWrap{ 0 };
    uint8_t justifyContent{ 0 };
    uint8_t alignItems{ 0 };
    uint8_t alignContent{ 0 };
    int32_t rowGap{ 0 };
    int32_t columnGap{ 0 };
    int32_t flexOrder{ 0 };
    float flexGrow{ 0.0f };
    float flexShrink{ 1.0f };
    FlexBasis flexBasis;
    uint8_t alignSelf{ 0 };
    SizeLength width;
    SizeLength height;
    Size minSize{ -1, -1 };
    Size maxSize{ -1, -1 };
    bool marginAutoTop{ false };
    bool marginAutoBottom{ false };
    bool marginAutoLeft{ false };
    bool marginAutoRight{ false };
};
