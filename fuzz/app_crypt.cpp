// Sealed settings values and UUID texts from arbitrary bytes: a bad text may
// be refused with stdext::exception or open to nothing, never crash.
#include "app/core/crypt.h"
#include "app/stdext/exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path makeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qen-fuzz-crypt-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// The key file lives in a folder of its own, removed at exit.
struct Session
{
    std::filesystem::path dir{ makeTempDir() };
    Crypt crypt{ dir / "settings.key" };
    ~Session()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Crypt& crypt()
{
    static Session session;
    return session.crypt;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    if (Crypt::base64Decode(Crypt::base64Encode(input)) != input)
        std::abort();
    try {
        Crypt::base64Decode(input);
    } catch (const stdext::exception&) {
    }
    try {
        crypt().decrypt(input, size % 2 == 0);
        crypt().setMachineUUID(input);
    } catch (const stdext::exception&) {
    }
    Crypt::parseUUID(input);
    return 0;
}
