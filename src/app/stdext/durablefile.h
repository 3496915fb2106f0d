#pragma once

#include <filesystem>
#include <string>

namespace stdext {

// Flushes a folder's entries (a rename or link into it) to disk, so that
// after a power cut the name points at the old file or the new one. The
// reason of a failure goes to error.
bool sync_directory(const std::filesystem::path& directory, std::string* error = nullptr);

// The process is certainly gone: a temporary file that carries its id is
// the leftover of a write it never finished. A live process, or one that
// cannot be asked, counts as running.
bool process_is_gone(long pid);

}
