// Outside bytes as a KVUI file: its styles imported into a fresh UI manager
// and its main widget built under the root, with each of its first styles
// also made as a widget of its own, then laid out. Scripts in the file run
// on a state without the os and io libraries, stopped after a fixed count
// of instructions.
#include "app/core/eventdispatcher.h"
#include "fuzzfolder.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"
#include "script/api/framework/conversionapi.h"
#include "script/api/framework/moduleapi.h"
#include "script/api/ui/uiapi.h"
#include "script/api/ui/uimanagerapi.h"
#include "script/luainterface.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void stopRunaway(lua_State* L, lua_Debug*) { luaL_error(L, "instruction limit"); }

void prepareScripts()
{
    g_lua.init();
    lua_State* L = g_lua.getCurrentState();
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, stopRunaway, LUA_MASKCOUNT, 1'000'000);
    for (const char* name : { "os", "io", "require", "dofile", "loadfile", "package", "debug", "jit", "ffi" }) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    script::registerConversionApi();
    script::registerModuleApi();
    script::registerUiApi();
    script::registerUiManagerApi();
}

// The first style names the file declares ("Name < Base" declares Name).
std::vector<std::string> styleNames(const std::string& text)
{
    std::vector<std::string> names;
    try {
        std::istringstream in(text);
        const auto doc = KVMLDocument::parse(in, "/ui/fuzz.kvui");
        for (const auto& node : doc->children()) {
            const std::string& tag = node->tag();
            const size_t split = tag.find('<');
            if (split == std::string::npos || names.size() == 4)
                continue;
            std::string name = tag.substr(0, split);
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            names.push_back(std::move(name));
        }
    } catch (const std::exception&) {
    }
    return names;
}

void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        g_dispatcher.poll();
}

}

// Set up before the first input: the leak check of an input cannot see
// into script memory, so what the state holds must exist before it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::Folder::get();
    g_dispatcher.init();
    g_mainDispatcher.shutdown();
    prepareScripts();
    std::atexit([] { g_lua.terminate(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzzing::Folder::get().write("ui/fuzz.kvui", text);
    g_ui.init();
    const UIWidgetPtr root = g_ui.getRootWidget();
    root->setRect(Rect(0, 0, 400, 300));
    if (g_ui.importStyle("/ui/fuzz.kvui")) {
        (void)g_ui.loadUI("/ui/fuzz.kvui", root);
        for (const auto& name : styleNames(text))
            (void)g_ui.createWidget(name, root);
    }
    settle();
    root->destroyChildren();
    settle();
    g_ui.terminate();
    settle();
    lua_State* L = g_lua.getCurrentState();
    lua_settop(L, 0);
    // Objects that only script memory holds are freed within the input.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
