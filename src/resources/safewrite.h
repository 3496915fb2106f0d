#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

// Whole files replaced so that a crash or power cut leaves the old file or
// the new one: the bytes go to a temporary file beside the target, which is
// flushed to disk, renamed over the target, and the folder flushed after.
namespace safewrite {

enum class Step
{
    Written, // the temporary file holds every byte
    Flushed, // ... and they are on disk
    Renamed  // the target names the new file
};

// "<target>.tmp<pid>-<n>": the process and its n-th write.
std::string temporaryName(const std::string& target, long pid, unsigned n);

// Flushes the written temporary file and renames it over the target; empty
// on success, else the reason (the temporary file is then the caller's).
std::string commit(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Removes below the folder the temporary files of writes whose process is
// gone; a symbolic link is neither followed nor removed.
size_t removeLeftovers(const std::filesystem::path& folder);

// Test seam: called as each step of a commit is done.
void setStepHook(std::function<void(Step)> hook);

}
