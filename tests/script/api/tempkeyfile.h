#pragma once

#include "app/core/crypt.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Scripts that seal text make g_crypt pick its key file on first use: point
// it into a temporary folder of this process, never the user's own. The
// folder goes when the process ends.
inline void useTemporaryKeyFile()
{
    struct Folder
    {
        std::string path;
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "qen-keys-XXXXXX").string();
            if (::mkdtemp(pattern.data()))
                path = pattern;
        }
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    };
    if (!g_crypt.getKeyFile().empty())
        return;
    static const Folder folder;
    if (!folder.path.empty())
        ::setenv("XDG_DATA_HOME", folder.path.c_str(), 1);
}
