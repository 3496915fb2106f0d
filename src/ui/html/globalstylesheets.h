#pragma once

#include "ui/html/cssparser.h"

#include <string>
#include <vector>

namespace css {

// Sheets every document is styled with, in the order they were added.
extern std::vector<StyleSheet> globalStyleSheets;

// Reads and parses a style file through the virtual file system and appends
// it; a file that cannot be read throws and leaves the list unchanged.
void addGlobalStyle(const std::string& path);

}
