#include "script/api/fontapi.h"

#include "graphics/fontmanager.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <string>

namespace script {

void registerFontApi()
{
    g_lua.registerSingletonClass("g_fonts");
    g_lua.bindSingletonFunction<void()>("g_fonts", "clearFonts", &FontManager::clearFonts, &g_fonts);
    g_lua.bindSingletonFunction<bool(const std::string&)>("g_fonts", "importFont", &FontManager::importFont, &g_fonts);
    g_lua.bindSingletonFunction<bool(const std::string&, int)>("g_fonts", "importFontWithSize", &FontManager::importFontWithSize,
                                                               &g_fonts);
    g_lua.bindSingletonFunction("g_fonts", "importTTF", [](LuaInterface* lua) {
        lua->pushString(g_fonts.importTTF(lua->toString(1), lua->toInteger(2), lua->toString(3)));
        return 1;
    });
    g_lua.bindSingletonFunction("g_fonts", "fontExists", [](LuaInterface* lua) {
        lua->pushBoolean(g_fonts.fontExists(lua->toString(1)));
        return 1;
    });
    g_lua.bindSingletonFunction("g_fonts", "getMissingGlyphs", [](LuaInterface* lua) {
        return push_luavalue(g_fonts.getMissingGlyphs(lua->toString(1), lua->toString(2)));
    });
}

}
