#include "updater/stdfs.h"

#include "updater/sha256.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace qen::updater {

namespace fsys = std::filesystem;

namespace {

class StdWriter final : public FileWriter
{
public:
    explicit StdWriter(std::ofstream stream) : m_stream(std::move(stream)) {}
    ~StdWriter() override
    {
        if (m_stream.is_open())
            m_stream.close();
    }

    bool write(const void* data, size_t length) override
    {
        m_stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
        return !m_stream.fail() && !m_stream.bad();
    }

    bool close() override
    {
        m_stream.flush();
        const bool good = m_stream.good();
        m_stream.close();
        return good && !m_stream.fail();
    }

private:
    std::ofstream m_stream;
};

void makeParent(const fsys::path& path)
{
    if (!path.has_parent_path())
        return;
    std::error_code ignored;
    fsys::create_directories(path.parent_path(), ignored);
}

// Linux paths are bytes; the updater's texts are UTF-8 already.
fsys::path toFsPath(const std::string& path)
{
    return fsys::path(path);
}

bool syncFile(const fsys::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Copies beside the target under the suffix, makes the copy durable, then
// renames it over the target: the target is whole or untouched. The copy
// goes again when any step fails.
std::error_code copyIntoPlace(const fsys::path& from, const fsys::path& to, const char* suffix)
{
    fsys::path copy = to;
    copy += suffix;
    std::error_code error;
    fsys::copy_file(from, copy, fsys::copy_options::overwrite_existing, error);
    if (!error && !syncFile(copy))
        error = std::error_code(errno ? errno : EIO, std::generic_category());
    if (!error)
        fsys::rename(copy, to, error);
    if (error) {
        std::error_code ignored;
        fsys::remove(copy, ignored);
    }
    return error;
}

} // namespace

int32_t classifyError(const std::error_code& error)
{
    if (!error)
        return FsOk;
    if (error == std::errc::no_such_file_or_directory)
        return FsNotFound;
    if (error == std::errc::permission_denied || error == std::errc::read_only_file_system
        || error == std::errc::operation_not_permitted)
        return FsAccessDenied;
    return FsOther;
}

int32_t classifyErrno(int error)
{
    return error == EACCES || error == EROFS || error == EPERM ? FsAccessDenied : FsOther;
}

Fs& stdFs()
{
    static StdFs fs;
    return fs;
}

std::string parentDirectory(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return path.substr(0, 1);
    return path.substr(0, slash);
}

int64_t StdFs::fileSize(const std::string& path)
{
    std::error_code error;
    const fsys::path p = toFsPath(path);
    if (!fsys::is_regular_file(fsys::status(p, error)) || error)
        return -1;
    const uintmax_t size = fsys::file_size(p, error);
    return error ? -1 : static_cast<int64_t>(size);
}

bool StdFs::readFile(const std::string& path, std::string& out, uint64_t maxBytes)
{
    std::ifstream in(toFsPath(path), std::ios::binary);
    if (!in.is_open())
        return false;
    out.clear();
    std::vector<char> chunk(16384);
    for (;;) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::streamsize got = in.gcount();
        if (got > 0) {
            out.append(chunk.data(), static_cast<size_t>(got));
            if (out.size() > maxBytes)
                return false;
        }
        if (!in) {
            if (got > 0 && in.eof())
                return true;
            if (got == 0)
                return in.eof() && !in.bad();
        }
    }
}

int32_t StdFs::writeFileAtomic(const std::string& path, const std::string& content)
{
    const fsys::path target = toFsPath(path);
    makeParent(target);
    fsys::path temporary = target;
    temporary += ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return classifyErrno(errno);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) {
        out.close();
        return FsOther;
    }
    out.close();
    std::error_code error;
    renameFile(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fsys::remove(temporary, ignored);
        return classifyError(error);
    }
    return FsOk;
}

std::unique_ptr<FileWriter> StdFs::openWriter(const std::string& path, bool append, int32_t& errorClass)
{
    const fsys::path target = toFsPath(path);
    makeParent(target);
    std::ofstream out(target, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out.is_open()) {
        errorClass = classifyErrno(errno);
        return nullptr;
    }
    errorClass = FsOk;
    return std::make_unique<StdWriter>(std::move(out));
}

void StdFs::renameFile(const fsys::path& from, const fsys::path& to, std::error_code& error) const
{
    error.clear();
    if (m_rename)
        m_rename(from, to, error);
    else
        fsys::rename(from, to, error);
    if (error != std::errc::cross_device_link)
        return;
    // Another file system: a copy swapped in inside the target's folder.
    error = copyIntoPlace(from, to, ".xdev");
    if (error)
        return;
    std::error_code ignored;
    fsys::remove(from, ignored);
}

int32_t StdFs::rename(const std::string& from, const std::string& to)
{
    std::error_code error;
    renameFile(toFsPath(from), toFsPath(to), error);
    return classifyError(error);
}

int32_t StdFs::link(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return FsOk;
    const int failure = errno;
    // No hard links here (or not for this file): a durable copy under a
    // temporary name, renamed into place.
    if (failure != EPERM && failure != EXDEV && failure != ENOTSUP && failure != EOPNOTSUPP && failure != EMLINK
        && failure != ENOSYS)
        return classifyError(std::error_code(failure, std::generic_category()));
    return classifyError(copyIntoPlace(toFsPath(from), toFsPath(to), ".tmp"));
}

int32_t StdFs::remove(const std::string& path)
{
    const fsys::path p = toFsPath(path);
    std::error_code error;
    const fsys::file_status status = fsys::symlink_status(p, error);
    if (error || !fsys::exists(status))
        return FsNotFound;
    fsys::remove(p, error);
    return classifyError(error);
}

bool StdFs::sha256File(const std::string& path, std::string& hex)
{
    std::ifstream in(toFsPath(path), std::ios::binary);
    if (!in.is_open())
        return false;
    Sha256 hasher;
    std::vector<char> chunk(262144);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        hasher.update(chunk.data(), static_cast<size_t>(in.gcount()));
    }
    if (!in.eof() || in.bad())
        return false;
    std::string digest = hasher.finishHex();
    if (digest.empty())
        return false;
    hex = std::move(digest);
    return true;
}

int32_t StdFs::probeWritable(const std::string& folder)
{
    const fsys::path probe = toFsPath(folder) / ".quennith-write-test";
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return classifyErrno(errno);
    out.close();
    std::error_code ignored;
    fsys::remove(probe, ignored);
    return FsOk;
}

} // namespace qen::updater
