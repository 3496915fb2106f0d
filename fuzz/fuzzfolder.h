#pragma once

// A virtual file system over a temporary folder made once per fuzzing
// process: "work" holds "init.lua" and is the work directory on the search
// path; "write" is the write directory. Inputs are written to
// disk under "work" and read back through the engine's own readers.
#include "app/core/logger.h"
#include "resources/resourcemanager.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace fuzzing {

class Folder
{
public:
    static Folder& get()
    {
        static Folder folder;
        return folder;
    }

    // Writes the bytes to the file below "work" by its virtual path.
    void write(std::string_view virtualPath, const uint8_t* data, size_t size) const
    {
        write(virtualPath, std::string_view(reinterpret_cast<const char*>(data), size));
    }
    void write(std::string_view virtualPath, std::string_view bytes) const
    {
        if (virtualPath.starts_with('/'))
            virtualPath.remove_prefix(1);
        const std::filesystem::path path = workDir() / std::string(virtualPath);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path workDir() const { return m_root / "work"; }

private:
    Folder()
    {
        g_logger.setLevel(Fw::LogFatal);
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        std::filesystem::create_directories(m_root / "work");
        std::filesystem::create_directories(m_root / "write");
        std::ofstream(m_root / "work" / "init.lua") << "";
        g_resources.init("fuzz");
        // The work directory is found from the current one, which libFuzzer
        // needs back for the relative paths of its corpora.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(m_root / "work");
        const bool found = g_resources.discoverWorkDir("init.lua");
        std::filesystem::current_path(previous);
        if (!found || !g_resources.setWriteDir((m_root / "write").string()))
            std::abort();
        static const std::filesystem::path root = m_root;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
    }

    std::filesystem::path m_root;
};

}
