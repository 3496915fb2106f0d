#pragma once

#include "ui/html/htmlnode.h"

#include <string>
#include <string_view>

// One tolerant pass over the bytes: every input gives a tree whose root has
// the tag "root"; whatever is not closed runs to the end of the input.
HtmlNodePtr parseHtml(std::string_view text);

// Replaces the character references of the text in one pass; a reference
// that cannot be read stays as written.
std::string decodeHtmlEntities(std::string_view text);

// The same, appended to out: lets a caller decode into a buffer it reuses.
void appendDecodedHtml(std::string_view text, std::string& out);
