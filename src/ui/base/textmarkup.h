#pragma once

#include "app/util/color.h"

#include <cstddef>
#include <string_view>

// Scanners for the markup of widget texts. Each finds what the ECMAScript
// regular expression in its comment finds with a search from a position,
// in one pass and without recursion.
namespace textmarkup {

// "\{([^\}]+),[ ]*([^\}]+)\}": a part in colour, "{text, colour}". The
// text runs to the last comma that still leaves a colour.
struct ColorPart
{
    size_t begin{ 0 }; // the "{"
    size_t end{ 0 };   // behind the "}"
    std::string_view text;
    std::string_view color;
};
bool findColorPart(std::string_view text, size_t from, ColorPart& part);

// "\[text-event\](.*?)\[/text-event\]": the shortest marked span; it does
// not run across a line feed or a carriage return.
struct EventSpan
{
    size_t begin{ 0 };
    size_t end{ 0 };
    std::string_view text;
};

// A colour text as Color reads it, except that bad hexadecimal digits give
// what every other unreadable text gives instead of throwing: texts from
// servers and styles must not abort the caller.
Color colorOf(std::string_view text);

constexpr std::string_view EventOpen = "[text-event]";
constexpr std::string_view EventClose = "[/text-event]";

// Successive spans of one text; remembers the next closing mark so that
// a run of failed candidates reads the text once.
class EventSpanScanner
{
public:
    explicit EventSpanScanner(std::string_view text) : m_text(text) {}
    // The first span starting at or after from.
    bool find(size_t from, EventSpan& span);

private:
    std::string_view m_text;
    size_t m_closeSearchedFrom{ std::string_view::npos };
    size_t m_close{ std::string_view::npos };
};

}
