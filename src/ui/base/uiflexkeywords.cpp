#include "ui/base/uiflexkeywords.h"

#include "app/stdext/string.h"

#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace {

template<typename T>
T lookup(std::string& value, std::initializer_list<std::pair<std::string_view, T>> table, T fallback)
{
    stdext::tolower(value);
    for (const auto& [word, result] : table) {
        if (word == value)
            return result;
    }
    return fallback;
}

// The leading decimal number of the text, and whether it took all of it.
float readNumber(const std::string& text, bool* whole = nullptr)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const float number = std::strtof(begin, &end);
    if (whole)
        *whole = end != begin && *end == '\0';
    return end == begin ? 0.0f : number;
}

}

FlexDirection parseFlexDirection(std::string value)
{
    return lookup(value, { { "row-reverse", FlexDirectionRowReverse }, { "column", FlexDirectionColumn }, { "column-reverse", FlexDirectionColumnReverse } },
                  FlexDirectionRow);
}

FlexWrap parseFlexWrap(std::string value)
{
    return lookup(value, { { "wrap", FlexWrapOn }, { "wrap-reverse", FlexWrapReverse } }, FlexNoWrap);
}

JustifyContent parseJustifyContent(std::string value)
{
    return lookup(value,
                  { { "flex-end", JustifyEnd }, { "end", JustifyEnd }, { "right", JustifyEnd }, { "center", JustifyCenter },
                    { "space-between", JustifySpaceBetween }, { "space-around", JustifySpaceAround }, { "space-evenly", JustifySpaceEvenly } },
                  JustifyStart);
}

AlignItems parseAlignItems(std::string value)
{
    return lookup(value,
                  { { "flex-start", AlignItemsStart }, { "start", AlignItemsStart }, { "top", AlignItemsStart },
                    { "flex-end", AlignItemsEnd }, { "end", AlignItemsEnd }, { "bottom", AlignItemsEnd },
                    { "center", AlignItemsCenter }, { "baseline", AlignItemsBaseline } },
                  AlignItemsStretch);
}

AlignContent parseAlignContent(std::string value)
{
    return lookup(value,
                  { { "flex-start", AlignContentStart }, { "start", AlignContentStart }, { "top", AlignContentStart },
                    { "flex-end", AlignContentEnd }, { "end", AlignContentEnd }, { "bottom", AlignContentEnd },
                    { "center", AlignContentCenter }, { "space-between", AlignContentSpaceBetween },
                    { "space-around", AlignContentSpaceAround }, { "space-evenly", AlignContentSpaceEvenly } },
                  AlignContentStretch);
}

AlignSelf parseAlignSelf(std::string value)
{
    return lookup(value,
                  { { "auto", AlignSelfAuto }, { "flex-start", AlignSelfStart }, { "start", AlignSelfStart }, { "top", AlignSelfStart },
                    { "flex-end", AlignSelfEnd }, { "end", AlignSelfEnd }, { "bottom", AlignSelfEnd },
                    { "center", AlignSelfCenter }, { "baseline", AlignSelfBaseline } },
                  AlignSelfStretch);
}

std::pair<FlexBasisUnit, float> parseFlexBasis(std::string value)
{
    stdext::trim(value);
    stdext::tolower(value);
    if (value == "auto" || value.empty())
        return { FlexBasisAuto, 0.0f };
    if (value == "content")
        return { FlexBasisContent, 0.0f };
    if (value.ends_with('%'))
        return { FlexBasisPercent, readNumber(value.substr(0, value.size() - 1)) };
    if (value.size() >= 2 && value.ends_with("px"))
        return { FlexBasisPx, readNumber(value.substr(0, value.size() - 2)) };
    bool whole = false;
    const float number = readNumber(value, &whole);
    if (whole)
        return { FlexBasisPx, number };
    return { FlexBasisAuto, 0.0f };
}

bool isAutoKeyword(std::string value)
{
    stdext::trim(value);
    stdext::tolower(value);
    return value == "auto";
}
