#pragma once

#include "ui/html/cssparser.h"

#include <string>
#include <string_view>

// Files a page names (linked sheets, images) lie in its module's folder.
namespace htmlmodulepaths {

std::string modulePathOf(const std::string& moduleName);

// False when a piece of the path is "..".
bool staysInModule(std::string_view path);

// The path resolved against the folder of baseFile (a full path) when it is
// relative; empty when the result lies outside modulePath.
std::string resolveInModule(std::string_view path, std::string_view baseFile, std::string_view modulePath);

// Resolves every "image-source" of the sheet against its file and drops,
// with an error line, those that leave the module.
void confineImageSources(css::StyleSheet& sheet, std::string_view sheetFile, std::string_view modulePath,
                         std::string_view moduleName);

// Inline data and "none" name no file.
bool namesImageFile(std::string_view value);

}
