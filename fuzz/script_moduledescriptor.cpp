// Outside bytes as a module descriptor, discovered twice as a start-up and
// a rediscovery would, beside a module it may name as a dependency; the
// recursive dependency walk must end.
#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "script/modules/modulemanager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Set up before the first input: the leak check of an input cannot see
// into script memory, so what the state holds must exist before it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_logger.setLevel(Fw::LogFatal);
    // A script entry ending in "*" lists a folder, as at start-up.
    g_resources.init(nullptr);
    g_lua.init();
    std::atexit([] {
        g_modules.clear();
        g_lua.terminate();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    g_modules.discoverModule("/base/base.kvmod", "Module\n  name: base\n  dependencies: [ fuzz ]\n");
    for (int pass = 0; pass < 2; ++pass) {
        const ModulePtr module = g_modules.discoverModule("/fuzz/fuzz.kvmod", content);
        if (!module)
            break;
        (void)module->hasDependency("base", true);
        (void)module->hasDependency("missing", true);
        (void)module->getAutoLoadPriority();
    }
    g_modules.clear();
    // What the input left to scripts goes within it, not in a later one.
    g_lua.collectGarbage();
    return 0;
}
