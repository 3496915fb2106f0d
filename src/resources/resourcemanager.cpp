#include "resources/resourcemanager.h"

#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "app/platform/platform.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "app/stdext/string.h"
#include "resources/exearchive.h"
#include "resources/physfserror.h"
#include "resources/physfsread.h"
#include "resources/safewrite.h"
#include "resources/ziparchiver.h"

#include <physfs.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <set>
#include <system_error>
#include <vector>

ResourceManager g_resources;

namespace {

constexpr const char* UserFolder = "/Quennith74/";
constexpr size_t MaxEnvironmentPath = 520;

std::filesystem::path runningExecutable()
{
    std::error_code ec;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : path;
}

std::string dataHome()
{
    // XDG: an unset, empty or relative XDG_DATA_HOME means ~/.local/share.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/' && std::strlen(xdg) < MaxEnvironmentPath)
        return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        std::string dir = std::string(home) + "/.local/share";
        if (dir.size() < MaxEnvironmentPath)
            return dir;
    }
    return {};
}

std::atomic<unsigned> g_tempCounter{ 0 };
// Folders already cleared of the temporary files of unfinished writes.
std::set<std::string> g_sweptWriteDirs;

}

void ResourceManager::init(const char* argv0)
{
    PHYSFS_init(argv0);
    PHYSFS_permitSymbolicLinks(1);
    ZipArchiver::install();

    m_executablePath = runningExecutable();
    if (m_executablePath.empty() && argv0) {
        std::error_code ec;
        m_executablePath = std::filesystem::absolute(argv0, ec);
    }
}

void ResourceManager::terminate()
{
    // PhysFS faults when ended before it began.
    if (PHYSFS_isInit())
        PHYSFS_deinit();
    // Every mount ended with PhysFS, so nothing recorded still holds.
    m_searchPaths.clear();
    m_writeDir.clear();
    g_sweptWriteDirs.clear();
    m_workDir.clear();
    m_packaged = false;
}

bool ResourceManager::discoverWorkDir(const std::string& marker)
{
    std::vector<std::string> candidates{ g_platform.getCurrentDir() };
    if (const char* base = PHYSFS_getBaseDir()) {
        const std::string baseDir = base;
        candidates.push_back(baseDir);
        candidates.push_back(baseDir + "/game_data/");
        candidates.push_back(baseDir + "../");
        candidates.push_back(baseDir + "../share/" + g_app.getCompactName() + "/");
    }

    for (const std::string& candidate : candidates) {
        if (candidate.empty() || !PHYSFS_mount(candidate.c_str(), nullptr, 0))
            continue;
        if (PHYSFS_exists(marker.c_str())) {
            g_logger.debug("Found work dir at '{}'", candidate);
            m_workDir = candidate;
            return true;
        }
        PHYSFS_unmount(candidate.c_str());
    }
    return false;
}

std::string ResourceManager::getUserDir() const
{
    std::string dir = dataHome();
    if (!dir.empty()) {
        while (!dir.empty() && dir.back() == '/')
            dir.pop_back();
        return dir + UserFolder;
    }
    const char* pref = PHYSFS_getPrefDir(g_app.getOrganizationName().c_str(), g_app.getCompactName().c_str());
    return pref ? pref : "";
}

bool ResourceManager::setWriteDir(const std::string& path, bool)
{
    if (!PHYSFS_setWriteDir(path.c_str())) {
        g_logger.error("Unable to set write directory '{}': {}", path, physfsErrorText());
        // PhysFS drops its old write directory before it tries the new one.
        if (!m_writeDir.empty())
            PHYSFS_setWriteDir(m_writeDir.c_str());
        return false;
    }
    if (!m_writeDir.empty())
        removeSearchPath(m_writeDir);
    m_writeDir = path;
    // Once per folder and run: the work directory is switched to for every update write.
    if (g_sweptWriteDirs.insert(path).second)
        safewrite::removeLeftovers(path);
    if (!addSearchPath(path, false))
        g_logger.error("Unable to add write '{}' directory to search path", path);
    return true;
}

bool ResourceManager::setupUserWriteDir(const std::string&)
{
    std::error_code ec;
    if (!m_userDirOverride.empty()) {
        const std::filesystem::path absolute = std::filesystem::absolute(m_userDirOverride, ec);
        if (ec) {
            g_logger.error("Unable to resolve user directory '{}': {}", m_userDirOverride, ec.message());
            return false;
        }
        std::string dir = absolute.generic_string();
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            g_logger.error("Unable to create user directory '{}': {}", dir, ec.message());
            return false;
        }
        return setWriteDir(dir);
    }

    const std::string dir = getUserDir();
    std::filesystem::create_directories(dir, ec);
    if (ec || dir.empty()) {
        g_logger.error("Unable to create write directory '{}': {}", dir,
                       ec ? ec.message() : std::make_error_code(std::errc::no_such_file_or_directory).message());
        return false;
    }
    return setWriteDir(dir);
}

bool ResourceManager::mountAppendedArchive()
{
    const std::filesystem::path executable = runningExecutable();
    if (executable.empty())
        return false;
    return mountAppendedArchive(executable);
}

bool ResourceManager::mountAppendedArchive(const std::filesystem::path& executable)
{
    if (!exearchive::mount(executable))
        return false;
    m_packaged = true;
    m_executablePath = executable;
    const std::string parent = executable.parent_path().generic_string();
    if (parent.empty())
        m_workDir = "/";
    else
        m_workDir = parent.back() == '/' ? parent : parent + "/";
    g_logger.info("Mounted the archive appended to '{}'", executable.generic_string());
    return true;
}

void ResourceManager::searchAndAddPackages(const std::string& dir, const std::string& packageExtension)
{
    // Sorted bare names of the directory, as the listing of the file system gives them.
    const std::string resolved = resolvePath(dir);
    std::string relative = normalizePath(resolved);
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    if (!relative.empty())
        relative += "/";

    std::vector<std::string> names;
    if (char** list = PHYSFS_enumerateFiles(resolved.c_str())) {
        for (char** name = list; *name; ++name)
            names.emplace_back(*name);
        PHYSFS_freeList(list);
    }
    std::sort(names.begin(), names.end());

    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const std::string& name = *it;
        if (name.size() < packageExtension.size() ||
            name.compare(name.size() - packageExtension.size(), packageExtension.size(), packageExtension) != 0)
            continue;
        // The package where the listing found it: the entry that holds it,
        // then its folder inside that entry.
        const std::string package = getRealDir("/" + relative + name) + "/" + relative + name;
        if (!addSearchPath(package, true))
            g_logger.error("Unable to read package '{}': {}", package, physfsErrorText());
    }
}

bool ResourceManager::addSearchPath(const std::string& path, bool pushFront)
{
    const int append = pushFront ? 0 : 1;
    std::string mounted = path;
    if (!PHYSFS_mount(path.c_str(), nullptr, append)) {
        // The caller's report names why the path itself failed, not a retry.
        const PHYSFS_ErrorCode error = PHYSFS_getLastErrorCode();
        bool found = false;
        for (const std::string& entry : m_searchPaths) {
            const std::string candidate = entry + path;
            if (PHYSFS_mount(candidate.c_str(), nullptr, append)) {
                mounted = candidate;
                found = true;
                break;
            }
        }
        if (!found) {
            PHYSFS_setErrorCode(error);
            return false;
        }
    }
    if (pushFront)
        m_searchPaths.push_front(mounted);
    else
        m_searchPaths.push_back(mounted);
    return true;
}

bool ResourceManager::removeSearchPath(const std::string& path)
{
    if (!PHYSFS_unmount(path.c_str()))
        return false;
    if (auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), path); it != m_searchPaths.end())
        m_searchPaths.erase(it);
    return true;
}

std::string ResourceManager::resolvePath(const std::string& name) const
{
    if (!name.empty() && name.front() == '/')
        return name;

    std::string path;
    if (m_drawPoolActiveHook && m_drawPoolActiveHook())
        path = "/" + name;
    else
        path = "/" + (m_sourcePathHook ? m_sourcePathHook() : std::string()) + "/" + name;
    stdext::replace_all(path, "//", "/");
    return path;
}

bool ResourceManager::isFileType(const std::string& name, const std::string& type) const
{
    const std::string suffix = "." + type;
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string ResourceManager::guessFilePath(const std::string& name, const std::string& type) const
{
    return isFileType(name, type) ? name : name + "." + type;
}

std::string ResourceManager::getFileName(const std::string& path) const
{
    // Both separators count, and a bare drive ("C:") has no file name.
    const size_t separator = path.find_last_of("/\\");
    std::string last = separator == std::string::npos ? path : path.substr(separator + 1);
    if (separator == std::string::npos && last.size() >= 2 && last[1] == ':' &&
        ((last[0] >= 'A' && last[0] <= 'Z') || (last[0] >= 'a' && last[0] <= 'z')))
        last.erase(0, 2);
    return last;
}

std::string ResourceManager::normalizePath(const std::string& name) const
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t first = path.find_first_not_of('/');
    return first == std::string::npos ? std::string() : path.substr(first);
}

bool ResourceManager::fileExists(const std::string& name) const
{
    if (name.compare(0, 10, "/downloads") == 0) {
        if (!m_downloadLookupHook)
            return false;
        std::string rest = name.substr(10);
        return m_downloadLookupHook(rest) != nullptr;
    }
    return PHYSFS_exists(resolvePath(name).c_str()) && !directoryExists(name);
}

bool ResourceManager::directoryExists(const std::string& name) const
{
    if (name == "/downloads")
        return true;
    PHYSFS_Stat st{};
    return PHYSFS_stat(resolvePath(name).c_str(), &st) && st.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

std::string ResourceManager::getRealDir(const std::string& name) const
{
    const char* dir = PHYSFS_getRealDir(resolvePath(name).c_str());
    return dir ? dir : "";
}

std::string ResourceManager::getRealPath(const std::string& name) const
{
    return getRealDir(name) + "/" + name;
}

int64_t ResourceManager::getFileTime(const std::string& name) const
{
    return g_platform.getFileModificationTime(getRealPath(name));
}

ResourceManager::DownloadBytes ResourceManager::findDownloadedFile(const std::string& name) const
{
    std::string path = normalizePath(name);
    if (path.size() >= 10 && path.compare(0, 10, "downloads/") == 0)
        path.erase(0, 10);
    return m_downloadLookupHook ? m_downloadLookupHook(path) : nullptr;
}

namespace {

// Reads the whole of an open file into `content`, reusing its storage, and
// closes it.
void readOpenFile(PHYSFS_File* file, const std::string& path, std::string& content)
{
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    bool complete;
    if (length >= 0) {
        content.resize(static_cast<size_t>(length));
        complete = physfsReadFully(file, content.data(), content.size()) == static_cast<uint64_t>(length);
    } else {
        content.clear();
        PHYSFS_getLastErrorCode();
        char chunk[16384];
        PHYSFS_sint64 got;
        while ((got = PHYSFS_readBytes(file, chunk, sizeof(chunk))) > 0)
            content.append(chunk, static_cast<size_t>(got));
        complete = got == 0;
    }
    if (!complete) {
        const std::string error = physfsErrorText(PHYSFS_ERR_IO);
        PHYSFS_close(file);
        throw stdext::exception(stdext::format("unable to read file '{}': {}", path, error));
    }
    PHYSFS_close(file);
}

}

std::string ResourceManager::readFileContents(const std::string& name) const
{
    const std::string path = resolvePath(name);
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        throw stdext::exception(stdext::format("unable to open file '{}': {}", path, physfsErrorText()));
    std::string content;
    readOpenFile(file, path, content);
    return content;
}

bool ResourceManager::readFileInto(const std::string& name, std::string& content) const
{
    // An absolute name is its own path: no copy of it is made.
    std::string resolved;
    const std::string& path = !name.empty() && name.front() == '/' ? name : (resolved = resolvePath(name));
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        return false;
    readOpenFile(file, path, content);
    return true;
}

void ResourceManager::readFileStream(const std::string& name, std::iostream& stream) const
{
    const std::string content = readFileContents(name);
    if (content.empty()) {
        stream.clear(std::ios::eofbit);
        return;
    }
    stream.clear();
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
    stream.seekg(0, std::ios::beg);
}

FileStreamPtr ResourceManager::openFile(const std::string& name) const
{
    const std::string path = resolvePath(name);
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file)
        throw stdext::exception(stdext::format("unable to open file '{}': {}", path, physfsErrorText()));
    return std::make_shared<FileStream>(path, file, false);
}

FileStreamPtr ResourceManager::createFile(const std::string& fileName)
{
    PHYSFS_File* file = PHYSFS_openWrite(fileName.c_str());
    if (!file)
        throw stdext::exception(stdext::format("failed to create file '{}': {}", fileName, physfsErrorText()));
    return std::make_shared<FileStream>(fileName, file, true);
}

FileStreamPtr ResourceManager::appendFile(const std::string& fileName)
{
    PHYSFS_File* file = PHYSFS_openAppend(fileName.c_str());
    if (!file)
        throw stdext::exception(stdext::format("failed to append file '{}': {}", fileName, physfsErrorText()));
    return std::make_shared<FileStream>(fileName, file, true);
}

bool ResourceManager::writeFileContents(const std::string& name, const std::string& data)
{
    // Sizes of whole-file writes are 32-bit; a longer text would be cut short.
    if (data.size() > UINT32_MAX) {
        g_logger.error("Unable to write file '{}': {}", name, physfsErrorText(PHYSFS_ERR_INVALID_ARGUMENT));
        return false;
    }
    return writeFileData(name, data.data(), static_cast<uint32_t>(data.size()), false);
}

bool ResourceManager::createParentDirs(const std::string& normalizedName)
{
    const size_t slash = normalizedName.rfind('/');
    if (slash == std::string::npos)
        return true;

    std::string prefix;
    size_t start = 0;
    const std::string parent = normalizedName.substr(0, slash);
    while (start <= parent.size()) {
        size_t end = parent.find('/', start);
        if (end == std::string::npos)
            end = parent.size();
        const std::string component = parent.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        prefix += prefix.empty() ? component : "/" + component;

        PHYSFS_Stat st{};
        if (!PHYSFS_stat(prefix.c_str(), &st)) {
            if (!PHYSFS_mkdir(prefix.c_str())) {
                g_logger.error("Unable to create directory '{}': {}", prefix, physfsErrorText());
                return false;
            }
        } else if (st.filetype != PHYSFS_FILETYPE_DIRECTORY) {
            g_logger.error("Unable to create directory '{}': path is a file", prefix);
            return false;
        }
    }
    return true;
}

bool ResourceManager::writeFileData(const std::string& name, const void* data, uint32_t size, bool createParents)
{
    const std::string target = normalizePath(name);
    if (createParents && !createParentDirs(target))
        return false;
    if (target.empty() || target.back() == '/') {
        g_logger.error("Unable to write file '{}': {}", target, physfsErrorText(PHYSFS_ERR_BAD_FILENAME));
        return false;
    }

    // The bytes go to a temporary file beside the target, which replaces the
    // target only once they are all on disk: a failed save keeps the old file.
    // Named per process and write, since two clients may share a write directory.
    const std::string temp = safewrite::temporaryName(target, g_platform.getProcessId(), g_tempCounter.fetch_add(1));
    PHYSFS_File* file = PHYSFS_openWrite(temp.c_str());
    if (!file) {
        g_logger.error("Unable to write file '{}': {}", target, physfsErrorText(PHYSFS_ERR_IO));
        return false;
    }
    const bool written = size == 0 || PHYSFS_writeBytes(file, data, size) == static_cast<PHYSFS_sint64>(size);
    std::string error = written ? std::string() : physfsErrorText(PHYSFS_ERR_NO_SPACE);
    if (!PHYSFS_close(file) && error.empty())
        error = physfsErrorText(PHYSFS_ERR_IO);
    if (error.empty()) {
        const char* writeDir = PHYSFS_getWriteDir();
        if (!writeDir)
            error = physfsErrorText(PHYSFS_ERR_NO_WRITE_DIR);
        else
            error = safewrite::commit(std::filesystem::path(writeDir) / temp, std::filesystem::path(writeDir) / target);
    }
    if (!error.empty()) {
        g_logger.error("Unable to write file '{}': {}", target, error);
        PHYSFS_delete(temp.c_str());
        return false;
    }
    return true;
}

bool ResourceManager::makeDir(const std::string& name)
{
    return PHYSFS_mkdir(name.c_str()) != 0;
}

bool ResourceManager::deleteFile(const std::string& name)
{
    return PHYSFS_delete(resolvePath(name).c_str()) != 0;
}
