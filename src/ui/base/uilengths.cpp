#include "ui/base/uilengths.h"

#include "app/stdext/string.h"

#include <string>

SizeLength::Unit parseSizeUnit(std::string_view text)
{
    if (text == "auto")
        return SizeLength::Auto;
    if (text == "fit-content")
        return SizeLength::FitContent;
    if (text.empty())
        return SizeLength::Px;
    if (text.size() >= 2) {
        if (text.ends_with("px"))
            return SizeLength::Px;
        if (text.ends_with("em"))
            return SizeLength::Em;
    }
    if (text.ends_with('%'))
        return SizeLength::Percent;
    return SizeLength::Px;
}

int parseLengthNumber(std::string_view text, SizeLength::Unit unit)
{
    if ((unit == SizeLength::Px && text.ends_with("px")) || (unit == SizeLength::Em && text.ends_with("em")))
        text.remove_suffix(2);
    else if (unit == SizeLength::Percent && text.ends_with('%'))
        text.remove_suffix(1);
    return static_cast<int>(stdext::to_rounded_int(text));
}

int parseGapLength(std::string_view text)
{
    std::string value(text);
    stdext::trim(value);
    std::string lower = value;
    stdext::tolower(lower);
    if (lower.empty() || lower == "normal")
        return 0;
    std::string_view number = value;
    if (number.size() >= 3 && number.ends_with("px"))
        number.remove_suffix(2);
    return static_cast<int>(stdext::to_rounded_int(number));
}
