#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Flexbox values of a widget and the CSS words that name them.
enum FlexDirection : uint8_t
{
    FlexDirectionRow = 0,
    FlexDirectionRowReverse = 1,
    FlexDirectionColumn = 2,
    FlexDirectionColumnReverse = 3
};

enum FlexWrap : uint8_t
{
    FlexNoWrap = 0,
    FlexWrapOn = 1,
    FlexWrapReverse = 2
};

enum JustifyContent : uint8_t
{
    JustifyStart = 0,
    JustifyEnd = 1,
    JustifyCenter = 2,
    JustifySpaceBetween = 3,
    JustifySpaceAround = 4,
    JustifySpaceEvenly = 5
};

enum AlignItems : uint8_t
{
    AlignItemsStretch = 0,
    AlignItemsStart = 1,
    AlignItemsEnd = 2,
    AlignItemsCenter = 3,
    AlignItemsBaseline = 4
};

enum AlignContent : uint8_t
{
    AlignContentStretch = 0,
    AlignContentStart = 1,
    AlignContentEnd = 2,
    AlignContentCenter = 3,
    AlignContentSpaceBetween = 4,
    AlignContentSpaceAround = 5,
    AlignContentSpaceEvenly = 6
};

enum AlignSelf : uint8_t
{
    AlignSelfAuto = 0,
    AlignSelfStretch = 1,
    AlignSelfStart = 2,
    AlignSelfEnd = 3,
    AlignSelfCenter = 4,
    AlignSelfBaseline = 5
};

enum FlexBasisUnit : uint8_t
{
    FlexBasisAuto = 0,
    FlexBasisPx = 1,
    FlexBasisPercent = 2,
    FlexBasisContent = 3
};

// Lower-cased, not trimmed; an unknown word gives the first value
// (AlignSelfStretch for align-self).
FlexDirection parseFlexDirection(std::string value);
FlexWrap parseFlexWrap(std::string value);
JustifyContent parseJustifyContent(std::string value);
AlignItems parseAlignItems(std::string value);
AlignContent parseAlignContent(std::string value);
AlignSelf parseAlignSelf(std::string value);
// Trimmed and lower-cased.
std::pair<FlexBasisUnit, float> parseFlexBasis(std::string value);
bool isAutoKeyword(std::string value);
