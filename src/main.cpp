#include "programservices.h"

#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "app/platform/platform.h"
#include "app/platform/x11/x11display.h"
#include "game/map/widgets/client.h"
#include "net/http/http.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "updater/startup.h"
#include "updater/updatersettings.h"

#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifndef QEN_BUILD_ID
#define QEN_BUILD_ID "00000000-00000000-linux"
#endif

namespace {

constexpr std::string_view UserDirPrefix = "--user-dir=";

constexpr std::string_view UsageText =
    " [options]\n"
    "\n"
    "General options:\n"
    "  --help, -h, /?              Show this help message and exit\n"
    "  --user-dir=<path>           Use <path> for configs/profiles instead of the default user dir\n"
    "  --no-update                 Skip the startup update check (Windows)\n"
    "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 && ENABLE_ENCRYPTION_BUILDER == 1 build)\n"
    "\n"
    "DAT debugging:\n"
    "  --dump-dat-to-json=<path|ver> Dump the specified Velka DAT file or version as JSON (requires FRAMEWORK_EDITOR build)\n"
    "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
    "    --dump-dat-compact          Emit compact (single-line) JSON\n";

std::string startTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char buffer[64];
    if (!localtime_r(&now, &local) || std::strftime(buffer, sizeof(buffer), "%b %d %Y %H:%M:%S", &local) == 0)
        return "unknown";
    return buffer;
}

void applyUserDir(const std::vector<std::string>& args)
{
    for (const auto& arg : args) {
        if (!arg.starts_with(UserDirPrefix))
            continue;
        const std::string dir = arg.substr(UserDirPrefix.size());
        if (!dir.empty())
            g_resources.setUserDirOverride(dir);
        return;
    }
}

bool isHelpRequest(const std::vector<std::string>& args)
{
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h" || arg == "/?")
            return true;
    }
    return false;
}

}

int main(int argc, char** argv)
{
    X11Display::initThreads();
    std::vector<std::string> args(argv, argv + argc);

    {
        const auto flags = qen::updater::parseStartupOptions(args);
        const int result = qen::updater::runStartupUpdater(args, flags, QEN_BUILD_ID, qen::updater::buildUpdaterSettings());
        if (result >= 0)
            return result;
    }

    g_logger.info("Application started at {}", startTime());

    g_platform.init(args);
    // The platform reads the command line anew from the kernel: the
    // updater's options are taken out again, so the engine never sees them.
    qen::updater::parseStartupOptions(args);
    g_resources.init(args.empty() ? "" : args[0].c_str());
    applyUserDir(args);

    if (!g_resources.mountAppendedArchive() && !g_resources.discoverWorkDir("init.lua"))
        g_logger.fatal("Unable to find work directory, the application cannot be initialized.");

    if (isHelpRequest(args)) {
        std::cout << "Usage: " << args[0] << UsageText << std::flush;
        return 0;
    }

    connectProgramServices();
    g_app.setBuildId(QEN_BUILD_ID);

    std::shared_ptr<ApplicationDrawEvents> client = gameDrawEvents();
    auto* context = new GraphicalApplicationContext(Client::getSpriteSize(), client);

    g_app.GraphicalApplication::init(args, context);
    g_client.init();
    g_http.init();

    if (!g_lua.safeRunScript("init.lua"))
        g_logger.fatal("Unable to run script init.lua!");

    g_app.GraphicalApplication::run();

    g_app.GraphicalApplication::deinit();
    g_client.terminate();
    g_app.GraphicalApplication::terminate();
    g_http.terminate();

    client.reset();
    g_logger.flush();
    return g_app.hasFailed() ? 1 : 0;
}
