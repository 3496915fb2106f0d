// Unpacks arbitrary bytes as a downloaded archive into a scratch write
// directory, and checks that no entry name maps to a path outside it.
#include "resources/archiveentryname.h"
#include "resources/resourcemanager.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::filesystem::path scratch()
{
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-fuzz-extract-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_resources.init(nullptr);
        if (!g_resources.setWriteDir(pattern))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

void checkName(const std::string& name)
{
    for (bool strip : { false, true }) {
        const std::string out = archiveentryname::outputName(name, strip ? "" : "p", strip);
        if (out.empty())
            continue;
        const auto normal = std::filesystem::path(out).lexically_normal();
        if (out.front() == '/' || normal.empty() || *normal.begin() == ".." || !archiveentryname::isSafeRelative(out))
            std::abort();
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto dir = scratch();
    auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
    if (size < 512)
        checkName(*bytes);
    g_resources.setDownloadLookupHook([bytes](std::string&) { return bytes; });
    g_resources.extractDownloadedArchive("input", "out", "", false);
    std::error_code ec;
    std::filesystem::remove_all(dir / "out", ec);
    return 0;
}
