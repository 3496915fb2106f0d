// Listing, work-directory reads and checksums of the resource manager.
#include "resources/resourcemanager.h"

#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "resources/physfserror.h"
#include "resources/physfsread.h"

#include <physfs.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

// What identifies one version of a file: where it was found, its size and
// its modification times (PhysFS's in seconds, the disk's in nanoseconds).
struct FileStamp
{
    std::string realDir;
    int64_t size{ -1 };
    int64_t modTime{ -1 };
    int64_t diskTime{ 0 };

    bool operator==(const FileStamp&) const = default;
};

struct CachedChecksum
{
    FileStamp stamp;
    std::string checksum;
};

// Both caches belong to the script thread.
std::unordered_map<std::string, CachedChecksum> g_checksums;
std::string g_selfChecksum;

// Nothing unless every byte was read: a checksum of part of a file would
// pass for the file's own.
std::optional<std::string> readWholeFile(const std::string& name)
{
    PHYSFS_File* file = PHYSFS_openRead(name.c_str());
    if (!file)
        return std::nullopt;
    std::string content;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    bool complete;
    if (length >= 0) {
        content.resize(static_cast<size_t>(length));
        complete = physfsReadFully(file, content.data(), content.size()) == content.size();
    } else {
        // A length the archive cannot tell: read to the end.
        char chunk[16384];
        PHYSFS_sint64 got;
        while ((got = PHYSFS_readBytes(file, chunk, sizeof(chunk))) > 0)
            content.append(chunk, static_cast<size_t>(got));
        complete = got == 0;
    }
    PHYSFS_close(file);
    if (!complete)
        return std::nullopt;
    return content;
}

bool hasDriveLetter(const std::string& name)
{
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

}

std::list<std::string> ResourceManager::listDirectoryFiles(const std::string& directoryPath, bool fullPath, bool raw,
                                                           bool recursive)
{
    std::list<std::string> files;
    const std::string dir = raw ? directoryPath : resolvePath(directoryPath);
    char** names = PHYSFS_enumerateFiles(dir.c_str());
    if (!names)
        return files;

    for (char** name = names; *name; ++name) {
        std::string entry = *name;
        if (fullPath)
            entry = dir == "/" ? "/" + entry : dir + "/" + entry;
        if (recursive && directoryExists("/" + entry))
            files.splice(files.end(), listDirectoryFiles(entry, fullPath, raw, true));
        else
            files.push_back(std::move(entry));
    }
    PHYSFS_freeList(names);
    files.sort();
    return files;
}

std::optional<std::list<std::string>> ResourceManager::listDirectoryNames(const std::string& directoryPath,
                                                                          std::string& error)
{
    const std::string dir = resolvePath(directoryPath);
    PHYSFS_getLastErrorCode();
    char** names = PHYSFS_enumerateFiles(dir.c_str());
    if (!names) {
        error = physfsErrorText(PHYSFS_ERR_IO);
        return std::nullopt;
    }
    std::list<std::string> files;
    for (char** name = names; *name; ++name)
        files.emplace_back(*name);
    PHYSFS_freeList(names);
    files.sort();
    return files;
}

std::vector<std::string> ResourceManager::getDirectoryFiles(const std::string& osDir, bool filenameOnly,
                                                            bool recursive)
{
    std::vector<std::string> files;
    const fs::path dir(osDir);
    std::error_code ec;
    if (!fs::exists(dir, ec) || ec)
        return files;

    addSearchPath(dir.generic_string(), true);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (recursive && entry.is_directory()) {
            std::vector<std::string> inner = getDirectoryFiles(entry.path().generic_string(), filenameOnly, true);
            files.insert(files.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
        } else {
            files.push_back(filenameOnly ? entry.path().filename().generic_string() : entry.path().generic_string());
        }
    }
    return files;
}

fs::path ResourceManager::workDirRelativePath(const std::string& name) const
{
    const std::string normalized = normalizePath(name);
    if (normalized.find('\0') != std::string::npos || hasDriveLetter(normalized))
        return {};
    const fs::path path = fs::path(normalized).lexically_normal();
    if (path.empty() || path == "." || path == ".." || !path.is_relative() || path.has_root_name() ||
        path.has_root_directory() || *path.begin() == "..")
        return {};
    return path;
}

bool ResourceManager::fileExistsInWorkDir(const std::string& name) const
{
    const fs::path relative = workDirRelativePath(name);
    if (relative.empty())
        return false;
    if (m_packaged)
        return fileExists("/" + relative.generic_string());
    std::error_code ec;
    return fs::is_regular_file(fs::path(m_workDir) / relative, ec);
}

std::string ResourceManager::readFileContentsFromWorkDir(const std::string& name) const
{
    const fs::path relative = workDirRelativePath(name);
    if (relative.empty())
        throw stdext::exception(stdext::format("invalid workdir file path '{}'", name));
    if (m_packaged)
        return readFileContents("/" + relative.generic_string());

    const fs::path path = fs::path(m_workDir) / relative;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw stdext::exception(stdext::format("unable to open workdir file '{}': {}", path.generic_string(),
                                               std::generic_category().message(errno)));
    try {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        // The stream throws on a failed read (a folder, an I/O error) and keeps errno.
        throw stdext::exception(stdext::format("unable to read workdir file '{}': {}", path.generic_string(),
                                               std::generic_category().message(errno)));
    }
}

std::string ResourceManager::fileSha256(const std::string& name) const
{
    try {
        return Crypt::sha256(readFileContents(name));
    } catch (const std::exception& e) {
        g_logger.debug("Unable to read '{}' for SHA-256: {}", name, e.what());
        return {};
    }
}

std::string ResourceManager::fileSha256InWorkDir(const std::string& name) const
{
    try {
        return Crypt::sha256(readFileContentsFromWorkDir(name));
    } catch (const std::exception& e) {
        g_logger.debug("Unable to read workdir file '{}' for SHA-256: {}", name, e.what());
        return {};
    }
}

// Cached per name, and computed again when the file found under the name
// is another one or has changed since.
std::string ResourceManager::fileChecksum(const std::string& name)
{
    PHYSFS_Stat st{};
    if (!PHYSFS_stat(name.c_str(), &st) || st.filetype != PHYSFS_FILETYPE_REGULAR)
        return {};
    const char* realDir = PHYSFS_getRealDir(name.c_str());
    const FileStamp stamp{ realDir ? realDir : "", st.filesize, st.modtime, getFileTime(name) };

    const auto cached = g_checksums.find(name);
    if (cached != g_checksums.end() && cached->second.stamp == stamp)
        return cached->second.checksum;

    const std::optional<std::string> content = readWholeFile(name);
    if (!content)
        return {};
    std::string checksum = Crypt::crc32(*content, false);
    g_checksums[name] = CachedChecksum{ stamp, checksum };
    return checksum;
}

std::map<std::string, std::string> ResourceManager::filesChecksums()
{
    std::map<std::string, std::string> checksums;
    for (const std::string& file : listDirectoryFiles("/", true, false, true)) {
        if (const std::optional<std::string> content = readWholeFile(file))
            checksums[file] = Crypt::crc32(*content, false);
    }
    return checksums;
}

std::string ResourceManager::selfChecksum()
{
    if (!g_selfChecksum.empty())
        return g_selfChecksum;
    std::ifstream in(m_executablePath, std::ios::binary);
    if (!in)
        return {};
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    g_selfChecksum = Crypt::crc32(content, false);
    return g_selfChecksum;
}

std::string ResourceManager::createArchive(const std::map<std::string, std::string>&)
{
    return {};
}

std::map<std::string, std::string> ResourceManager::decompressArchive(const std::string&)
{
    return {};
}
