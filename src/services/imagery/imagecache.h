#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

// The map-imagery cache folder: pack files named by floor and digest,
// checked before use and written whole or not at all.
namespace qen::imgcache {

enum Status
{
    Ok = 0,
    Missing,
    BadName,
    BadSize,
    BadHash,
    WriteFailed,
    ParseFailed,
    DatNotLoaded,
    BadHost,
    DatMismatch,
};

constexpr size_t MaxPackBytes = 8u << 20;

// "ok", "missing", ...; any unknown code reads "name".
const char* statusWord(int status);
bool isLowerHex(std::string_view text, size_t length);

std::filesystem::path cacheDir();
// z + "." + the digest's first 16 digits + ".bin", a 64-digit digest and a size above 0.
bool validPackName(int z, const std::string& file, const std::string& sha256, long long size);
// The URL lies below the pinned prefix ("https://" host "/ga/") with nothing
// that could lead it elsewhere; an empty prefix pins nothing.
bool hostPinned(const std::string& url, const std::string& prefix);

using HashFunction = std::function<std::string(const std::string&)>;
// Deletes a file of the wrong size or digest.
int readVerified(const std::filesystem::path& folder, const std::string& file, long long size, const std::string& sha256,
                 const HashFunction& hash, std::string& contents);
int writeAtomically(const std::filesystem::path& folder, const std::string& file, const std::string& bytes);
// Removes the .bin, .tmp and .part files the set does not name.
int pruneDir(const std::filesystem::path& folder, const std::set<std::string>& keep);

}
