#include "script/api/framework/fontapi.h"

#include "graphics/text/fontmanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>
#include <string_view>
#include <vector>

namespace script {
namespace {

// The options text reaches the engine whole, zero bytes included.
std::string importTTF(const std::string& fileName, int size, const std::string& options)
{
    return g_fonts.importTTF(fileName, size, options);
}

}

void registerFontApi()
{
    g_lua.registerSingletonClass("g_fonts");
    g_lua.bindSingletonFunction<void()>("g_fonts", "clearFonts", &FontManager::clearFonts, &g_fonts);
    g_lua.bindSingletonFunction<bool(const std::string&)>("g_fonts", "importFont", &FontManager::importFont, &g_fonts);
    g_lua.bindSingletonFunction<bool(const std::string&, int)>("g_fonts", "importFontWithSize", &FontManager::importFontWithSize,
                                                               &g_fonts);
    g_lua.bindSingletonFunction<bool(std::string_view) const>("g_fonts", "fontExists", &FontManager::fontExists, &g_fonts);
    g_lua.bindSingletonFunction<std::string(const std::string&, int, const std::string&), FontManager>("g_fonts", "importTTF",
                                                                                                       &importTTF);
    g_lua.bindSingletonFunction<std::vector<std::string>(std::string_view, std::string_view) const>(
        "g_fonts", "getMissingGlyphs", &FontManager::getMissingGlyphs, &g_fonts);
}

}
