// Outside bytes as "modules.lock", then the descriptors it may name checked
// against it: one listed with its true digest, one with a wrong digest and
// one absent from disk.
#include "app/core/crypt.h"
#include "fuzzfolder.h"
#include "resources/qennative.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        const auto& folder = fuzzing::Folder::get();
        folder.write("modules/game/game.kvmod", "Module\n  name: game\n");
        folder.write("modules/client/client.kvmod", "Module\n  name: client\n");
        return true;
    }();
    (void)ready;

    fuzzing::Folder::get().write("modules.lock", data, size);
    g_qen.resetModuleLock();
    for (const char* path : { "/game/game.kvmod", "/client/client.kvmod", "/gone/gone.kvmod", "/game/../game/game.kvmod" }) {
        std::string error;
        const auto content = g_qen.readVerifiedModuleFile(path, &error);
        if (content && Crypt::sha256(*content).size() != 64)
            __builtin_trap();
        (void)g_qen.verifyModuleFile(path);
    }
    return 0;
}
