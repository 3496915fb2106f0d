#include "ui/html/htmlmodulepaths.h"

#include "app/core/logger.h"
#include "app/stdext/string.h"

#include <algorithm>

namespace htmlmodulepaths {

std::string modulePathOf(const std::string& moduleName)
{
    return "/modules/" + moduleName + "/";
}

bool staysInModule(std::string_view path)
{
    for (const auto& piece : stdext::split(path, "/\\"))
        if (piece == "..")
            return false;
    return true;
}

std::string resolveInModule(std::string_view path, std::string_view baseFile, std::string_view modulePath)
{
    if (!staysInModule(path))
        return {};
    std::string resolved;
    if (path.starts_with('/'))
        resolved = path;
    else {
        const size_t slash = baseFile.rfind('/');
        resolved = std::string(baseFile.substr(0, slash == std::string_view::npos ? 0 : slash + 1));
        resolved += path;
    }
    if (!resolved.starts_with(modulePath) || !staysInModule(resolved))
        return {};
    return resolved;
}

bool namesImageFile(std::string_view value)
{
    return !value.empty() && value != "none" && !value.starts_with("base64:");
}

void confineImageSources(css::StyleSheet& sheet, std::string_view sheetFile, std::string_view modulePath,
                         std::string_view moduleName)
{
    for (auto& rule : sheet.rules) {
        std::erase_if(rule.declarations, [&](css::Declaration& declaration) {
            if (declaration.name != "image-source")
                return false;
            std::string value = declaration.value;
            stdext::trim(value);
            if (!namesImageFile(value))
                return false;
            std::string resolved = resolveInModule(value, sheetFile, modulePath);
            if (resolved.empty()) {
                g_logger.error("[{}] image '{}' refused: it leaves the module folder", moduleName, value);
                return true;
            }
            declaration.value = std::move(resolved);
            return false;
        });
    }
}

}
