#pragma once

#include <optional>
#include <string>
#include <string_view>

// Files of the secret store: private folders, whole-file reads and writes
// that reach their target only through a rename.
namespace secretfiles {

// "<folder>/<name>", with one separator whatever the folder ends with.
std::string join(const std::string& folder, std::string_view name);

// Makes the folder 0700, or checks the one there: a directory (not a link)
// of this user, its group and other bits taken away. False when refused.
bool preparePrivateFolder(const std::string& folder);

// A folder that exists must be this user's own directory; a missing one is fine.
bool isOwnFolderOrMissing(const std::string& folder);

// The whole content; nullopt when the file cannot be opened or read. A
// symbolic link is not followed.
std::optional<std::string> readWhole(const std::string& path);

// Writes "<path>.tmp" (created 0600 and exclusively, before any byte), then
// renames it over the path. On any failure the temporary file is removed
// and the old file stays as it was.
bool replaceWhole(const std::string& path, std::string_view content);

enum class Created
{
    Made,
    Exists, // a file was there already and is left as it was
    Failed
};
// As replaceWhole, but the file only comes into being: one already at the
// path (another process's) is never replaced.
Created createWhole(const std::string& path, std::string_view content);

// Wipes a buffer that held a key or a plain value.
void wipe(std::string& buffer);

}
