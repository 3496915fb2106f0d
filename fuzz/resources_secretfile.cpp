// Outside bytes as a stored secret, read back: the current form under the
// store's own key file, the other platform's form and the older form.
#include "fuzzfolder.h"
#include "resources/qennative.h"
#include "resources/secrets/secretprotector.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzzing::Folder::get();
        // The key goes to a file below the write directory, not to a desktop keyring.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        secretprotector::setIdentitySource([] { return secretprotector::Identity{ "fuzz-machine", 1000 }; });
        g_qen.secretKeys().reset();
        return g_qen.secretStore("fuzz", "seed value");
    }();
    (void)ready;

    const std::string path = g_qen.secretFilePath("fuzz");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        const std::string value = g_qen.secretLoad("fuzz");
        if (value.size() > 4096)
            __builtin_trap();
    } catch (const std::exception&) {
        // The older form's malformed base64: reported to the script.
    }
    if (size > 0 && g_qen.secretBackend("fuzz") != "file")
        __builtin_trap();
    return 0;
}
