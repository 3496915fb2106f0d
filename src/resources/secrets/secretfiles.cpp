#include "resources/secrets/secretfiles.h"

#include "app/core/logger.h"
#include "app/stdext/durablefile.h"
#include "resources/safewrite.h"

#include <openssl/crypto.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace secretfiles {

std::string join(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool isOwnFolderOrMissing(const std::string& folder)
{
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool preparePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST) {
        g_logger.warning("Secret folder '{}' cannot be made: {}", folder, std::strerror(errno));
        return false;
    }
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        g_logger.warning("Secret folder '{}' refused: not a folder of this user", folder);
        return false;
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        g_logger.warning("Secret folder '{}' cannot be made private: {}", folder, std::strerror(errno));
        return false;
    }
    return true;
}

std::optional<std::string> readWhole(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            wipe(content);
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return content;
}

namespace {

// "<path>.tmp" holding the whole content (flushed to disk when asked), or
// false with nothing left behind.
bool writeTemporary(const std::string& temporary, std::string_view content, bool flush)
{
    // What an interrupted store left is ours to replace; O_EXCL then makes
    // sure the file written is the one just created.
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        g_logger.warning("Secret file '{}' cannot be written: {}", temporary, std::strerror(errno));
        return false;
    }
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t done = ::write(fd, content.data() + written, content.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        written += static_cast<size_t>(done);
    }
    const bool flushed = written == content.size() && (!flush || ::fsync(fd) == 0);
    const bool closed = ::close(fd) == 0;
    if (!flushed || !closed) {
        g_logger.warning("Secret file '{}' cannot be written", temporary);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}

bool replaceWhole(const std::string& path, std::string_view content)
{
    const std::string temporary = path + ".tmp";
    // The commit flushes it.
    if (!writeTemporary(temporary, content, false))
        return false;
    const std::string failure = safewrite::commit(temporary, path);
    if (!failure.empty()) {
        g_logger.warning("Secret file '{}' cannot be replaced: {}", path, failure);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

Created createWhole(const std::string& path, std::string_view content)
{
    // Of this process alone: another one may be making the same file.
    static std::atomic<unsigned> writes{ 0 };
    const std::string temporary = safewrite::temporaryName(path, ::getpid(), writes++);
    if (!writeTemporary(temporary, content, true))
        return Created::Failed;
    // A link, unlike a rename, never takes the place of a file already there.
    const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
    const int error = errno;
    ::unlink(temporary.c_str());
    if (!linked) {
        if (error == EEXIST)
            return Created::Exists;
        g_logger.warning("Secret file '{}' cannot be made: {}", path, std::strerror(error));
        return Created::Failed;
    }
    std::string failure;
    if (!stdext::sync_directory(std::filesystem::path(path).parent_path(), &failure))
        g_logger.warning("Unable to flush the folder of '{}': {}", path, failure);
    return Created::Made;
}

void wipe(std::string& buffer)
{
    if (!buffer.empty())
        OPENSSL_cleanse(buffer.data(), buffer.size());
    buffer.clear();
}

}
