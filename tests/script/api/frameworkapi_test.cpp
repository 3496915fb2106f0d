// Names of one function type reach their own members, statics answer through
// their tables, and every table reaches its own engine object.

#include "script/api/framework/applicationapi.h"

#include "app/core/application.h"
#include "app/core/crypt.h"
#include "app/core/graphicalapplication.h"
#include "app/core/stats.h"
#include "app/platform/platform.h"
#include "graphics/shaders/shadermanager.h"
#include "resources/resourcemanager.h"
#include "script/luatest.h"

#include <string>

namespace {

class FrameworkApiTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        script::registerFrameworkApi();
    }
};

TEST_F(FrameworkApiTest, EachNameReachesItsOwnMember)
{
    const uint16_t maxFps = g_app.getMaxFps();
    const std::string cases[][2] = {
        { "return g_app.getVersion()", Application::getVersion() },
        { "return g_app.getBuildType()", Application::getBuildType() },
        { "return g_app.getBuildArch() .. ' ' .. g_app.getOs()", Application::getBuildArch() + " " + Application::getOs() },
        { "return tostring(g_app.isEncrypted()) .. ' ' .. type(g_app.exit) .. ' ' "
          ".. type(g_app.getFps)",
          "false function function" },
        // Set as 16 bits, read as 8: 500 reads 244, 70000 stores 4464 and reads 112.
        { "g_app.setMaxFps(500) return g_app.getMaxFps()", "244" },
        { "g_app.setMaxFps(70000) return g_app.getMaxFps()", "112" },
        { "g_app.setMaxFps(200) return g_app.getMaxFps()", "200" },
        { "return g_crypt.sha256('abc')", Crypt::sha256("abc") },
        { "return g_crypt.crc32('abc', true) .. ' ' .. g_crypt.crc32('abc')",
          Crypt::crc32("abc", true) + " " + Crypt::crc32("abc", false) },
        { "return g_stats.types() .. ' ' .. g_stats.getSleepTime()",
          std::to_string(g_stats.types()) + " " + std::to_string(g_stats.getSleepTime()) },
        { "return g_platform.getOsShortName(0) .. '|' .. "
          "g_platform.getDeviceShortName(0)",
          g_platform.getOsShortName(static_cast<OperatingSystem>(0)) + "|"
              + g_platform.getDeviceShortName(static_cast<DeviceType>(0)) },
        { "return tostring(g_platform.isDesktop()) .. ' ' .. "
          "g_platform.getProcessId()",
          std::string(g_platform.isDesktop() ? "true" : "false") + " " + std::to_string(g_platform.getProcessId()) },
        { "g_mouse.setUseNativeCursor(true) local a = "
          "g_mouse.isUsingNativeCursor() g_mouse.setUseNativeCursor(false) "
          "return tostring(a) .. ' ' .. tostring(g_mouse.isUsingNativeCursor()) "
          ".. ' ' .. tostring(g_mouse.isCursorChanged())",
          "true false false" },
        { "return type(g_resources.fileExists) .. ' ' .. type(g_resources.decompressArchive)", "function function" },
        { "return tostring(g_shaders.getShader('none'))", "nil" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(runString(c[0]), c[1]);
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
    g_app.setMaxFps(maxFps);
}

} // namespace
