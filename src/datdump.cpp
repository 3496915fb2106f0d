// quennith-datdump: writes the thing types of a client version's .dat file
// as JSON, from the files below the caller's directory.
#include "app/core/logger.h"
#include "game/things/dat/datdump.h"
#include "game/things/types/thingtypemanager.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"

#include <ext/stdio_filebuf.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

int dump(std::vector<std::string> args)
{
    try {
        g_logger.setLevel(Fw::LogError);
        g_resources.init(args[0].c_str());
        if (!g_resources.addSearchPath(std::filesystem::current_path().string(), true))
            throw std::runtime_error("unable to mount the current directory");
        const auto options = parseDatDumpOptions(args);
        if (!options) {
            std::cerr << "usage: " << args[0] << " --dump-dat-to-json=<version> [--dump-dat-output=<path>] [--dump-dat-compact]\n";
            return 1;
        }
        runDatDump(*options);
        g_resources.terminate();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        // A failed dump may leave the registry and the script state set up.
        g_things.clear();
        g_lua.terminate();
        g_resources.terminate();
        return 1;
    }
}

}

int main(int argc, char** argv)
{
    // Standard output carries only the document: the engine's log lines go
    // to standard error with the tool's own messages.
    const int documentFd = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    __gnu_cxx::stdio_filebuf<char> document(documentFd, std::ios::out);
    std::streambuf* const console = std::cout.rdbuf(&document);
    const int code = dump(std::vector<std::string>(argv, argv + argc));
    std::cout.flush();
    std::cout.rdbuf(console);
    return code;
}
