#include "resources/download_support.h"

#include "script/api/framework/startupapi.h"
#include "script/luainterface.h"

#include <lua.hpp>

using namespace downloadtest;

namespace {

class ExtractApiTest : public DownloadSession
{
protected:
    void SetUp() override
    {
        DownloadSession::SetUp();
        g_lua.init();
        script::registerStartupApi();
    }
    void TearDown() override
    {
        g_lua.terminate();
        DownloadSession::TearDown();
    }

    static std::string run(const std::string& code)
    {
        lua_State* L = g_lua.getCurrentState();
        EXPECT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=test"), 0);
        EXPECT_EQ(g_lua.safeCall(0, 1), 1);
        return g_lua.popString();
    }
};

TEST_F(ExtractApiTest, ScriptsUnpackWriteAndUpdateFromDownloads)
{
    serve("pack.zip", zipOf({ { "pkg/a.txt", "A" }, { "pkg/b/c.txt", "C" } }));
    serve("map.xz", xzZeros(5000));
    serve("new.txt", "N");

    EXPECT_EQ(run("return tostring(g_resources.extractDownloadedArchive('pack.zip', 'out', 'pkg', true)) .. ' ' ..\n"
                  "  tostring(g_resources.extractDownloadedZip('pack.zip', 'kept', 'pkg', false)) .. ' ' ..\n"
                  "  tostring(g_resources.extractDownloadedArchive('nothing', 'x', '', false))"),
              "true true false");
    EXPECT_EQ(readDisk(writeDir() / "out" / "b" / "c.txt"), "C");
    EXPECT_EQ(readDisk(writeDir() / "kept" / "pkg" / "a.txt"), "A");

    EXPECT_EQ(run("return tostring(g_resources.writeDownloadedFile('/downloads/map.xz', 'map.bin', true)) .. ' ' ..\n"
                  "  tostring(g_resources.writeDownloadedFileToWorkDir('map.xz', 'raw.xz', false)) .. ' ' ..\n"
                  "  tostring(g_resources.writeFileContentsToWorkDir('w.txt', 'a\\0b'))"),
              "true true true");
    EXPECT_EQ(readDisk(writeDir() / "map.bin"), std::string(5000, '\0'));
    EXPECT_EQ(readDisk(workDir() / "w.txt"), std::string("a\0b", 3));

    EXPECT_EQ(run("g_resources.updateFiles({ '/new.txt', 'new.txt' }) return 'done'"), "done");
    EXPECT_EQ(readDisk(workDir() / "new.txt"), "N");
    EXPECT_EQ(run("g_resources.updateExecutable('x') return 'still running'"), "still running");
}

}
