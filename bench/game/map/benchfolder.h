#pragma once

#include "resources/resourcemanager.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// A file system over a temporary folder, also the write directory, made
// once per benchmark process and removed at exit.
inline const std::string& benchFolder()
{
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-map-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        g_resources.init(nullptr);
        g_resources.addSearchPath(pattern, true);
        g_resources.setWriteDir(pattern);
        std::atexit([] { std::filesystem::remove_all(path); });
        return pattern;
    }();
    return path;
}
