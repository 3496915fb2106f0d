#include "http_support.h"

#include "resources/resourcemanager.h"
#include "resources/vfs_session.h"

#include <lua.hpp>

using namespace httptest;

namespace {

// Finished downloads are served under "/downloads/" but never run as scripts.
class HttpDownloadsScriptTest : public VfsSession
{
};

TEST_F(HttpDownloadsScriptTest, DownloadedScriptsAreNotLoaded)
{
    FakeDispatcher dispatcher;
    HookRecorder hooks;
    TestServer server;
    server.server().Get("/x.lua", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ran = true", "text/plain");
    });
    server.start();
    Http http(dispatcher.poster());
    http.init();
    g_resources.setDownloadLookupHook([&](std::string& name) { return http.getFileBody(name); });
    // Even a file of that name on disk is not run.
    writeDisk(dataDir() / "downloads" / "x.lua", "ran = true");

    const int id = http.download(server.url("/x.lua"), "/x.lua", 5);
    ASSERT_TRUE(dispatcher.drainUntil([&] { return !hooks.callsFor(id).empty() && hooks.callsFor(id).back().hook == "onDownload"; }));
    EXPECT_TRUE(g_resources.fileExists("/downloads/x.lua"));
    ASSERT_NE(g_resources.findDownloadedFile("/downloads/x.lua"), nullptr);
    EXPECT_EQ(*g_resources.findDownloadedFile("/downloads/x.lua"), "ran = true");

    lua_State* L = g_lua.getCurrentState();
    for (const char* code : { "dofile('/downloads/x.lua')", "dofile('/downloads/x')", "require('downloads.x')",
                              "assert(loadfile('//downloads/x.lua'))" }) {
        ASSERT_EQ(luaL_loadstring(L, code), 0);
        EXPECT_NE(lua_pcall(L, 0, 0, 0), 0) << code;
        lua_pop(L, 1);
        lua_getglobal(L, "ran");
        EXPECT_TRUE(lua_isnil(L, -1)) << code;
        lua_pop(L, 1);
    }
    g_resources.setDownloadLookupHook(nullptr);
    http.terminate();
}

}
