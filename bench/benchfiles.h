#pragma once

#include "resources/resourcemanager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// The file system over a fresh temporary folder for a fixture's lifetime:
// files written here are read back through g_resources.
class BenchFiles
{
public:
    explicit BenchFiles(std::string_view name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / ("qen-bench-" + std::string(name) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_path.string(), true);
    }
    ~BenchFiles()
    {
        g_resources.terminate();
        std::filesystem::remove_all(m_path);
    }
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;

    void write(const std::string& name, std::string_view bytes) const
    {
        const std::filesystem::path file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path m_path;
};
