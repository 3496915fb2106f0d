#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace qen::updater {

// Error classes of the updater's file operations.
enum FsError : int32_t
{
    FsOk = 0,
    FsNotFound = 1,
    FsAccessDenied = 2,
    FsOther = 3,
};

int32_t classifyError(const std::error_code& error);
// The class of a failed stream open, from errno.
int32_t classifyErrno(int error);

class FileWriter
{
public:
    virtual ~FileWriter() = default;
    virtual bool write(const void* data, size_t length) = 0;
    virtual bool close() = 0;
};

// Every disk access of the updater goes through this, so its logic runs
// against any file system. Paths are UTF-8.
class Fs
{
public:
    virtual ~Fs() = default;
    // -1 unless the path names a regular file whose size can be read.
    virtual int64_t fileSize(const std::string& path) = 0;
    virtual bool readFile(const std::string& path, std::string& out, uint64_t maxBytes) = 0;
    virtual int32_t writeFileAtomic(const std::string& path, const std::string& content) = 0;
    virtual std::unique_ptr<FileWriter> openWriter(const std::string& path, bool append, int32_t& errorClass) = 0;
    virtual int32_t rename(const std::string& from, const std::string& to) = 0;
    // Gives the file a second name; where the file system has no hard
    // links, a copy that appears whole under the name or not at all. The
    // new name must be free.
    virtual int32_t link(const std::string& from, const std::string& to) = 0;
    virtual int32_t remove(const std::string& path) = 0;
    virtual bool sha256File(const std::string& path, std::string& hex) = 0;
    virtual int32_t probeWritable(const std::string& folder) = 0;
};

// The process-wide file system over the standard library.
Fs& stdFs();

// The text before the last "/" or "\"; the separator alone when it comes
// first; "." when there is none.
std::string parentDirectory(const std::string& path);

} // namespace qen::updater
