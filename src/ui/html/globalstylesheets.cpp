#include "ui/html/globalstylesheets.h"

#include "resources/resourcemanager.h"

namespace css {

std::vector<StyleSheet> globalStyleSheets;

void addGlobalStyle(const std::string& path)
{
    StyleSheet sheet = parse(g_resources.readFileContents(path));
    globalStyleSheets.push_back(std::move(sheet));
}

}
