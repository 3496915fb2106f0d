#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte scanners shared by the CSS parser and the selector compiler.
namespace css::text {

// A copy with A to Z in lower case.
std::string lower(std::string_view text);
// Letters, digits, "-" and "_": the names of classes, ids and pseudo-classes.
bool isNameChar(char c);
// The end of the run of name characters starting at i.
size_t readName(std::string_view text, size_t i);
// Given i at a quote, the index just past its closing quote (the text's end
// when it is not closed); with escapes a backslash makes the next byte ordinary.
size_t skipQuoted(std::string_view text, size_t i, bool escapes);
// Given i just past an opening byte, the index of the matching closing byte
// (nesting counted, quoted strings skipped), or the text's end.
size_t findClose(std::string_view text, size_t i, char open, char close, bool escapes);

}
