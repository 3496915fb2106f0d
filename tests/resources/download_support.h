#pragma once

#include "vfs_session.h"

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Archives and compressed downloads made in the test, served to the
// resource manager the way the HTTP client's finished downloads are.
namespace downloadtest {

struct ArchiveEntry
{
    std::string name;
    std::string content;
    unsigned type{ AE_IFREG };
    size_t zeros{ 0 }; // that many zero bytes instead of the content
};

inline std::string zipOf(const std::vector<ArchiveEntry>& entries)
{
    std::string out;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open(writer, &out, nullptr,
                       [](archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
                           static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
                           return static_cast<la_ssize_t>(size);
                       },
                       nullptr);
    const std::string zeros(1 << 20, '\0');
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (e.type == AE_IFLNK)
            archive_entry_set_symlink(entry, e.content.c_str());
        else if (e.type == AE_IFREG)
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.zeros ? e.zeros : e.content.size()));
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG) {
            if (e.zeros) {
                for (size_t left = e.zeros; left > 0;) {
                    const size_t n = std::min(left, zeros.size());
                    archive_write_data(writer, zeros.data(), n);
                    left -= n;
                }
            } else if (!e.content.empty()) {
                archive_write_data(writer, e.content.data(), e.content.size());
            }
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

// An xz stream of that many zero bytes.
inline std::string xzZeros(size_t size)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_easy_encoder(&stream, 0, LZMA_CHECK_CRC32) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    const std::string zeros(1 << 20, '\0');
    std::string out;
    uint8_t chunk[1 << 16];
    size_t left = size;
    for (;;) {
        if (stream.avail_in == 0 && left > 0) {
            const size_t n = std::min(left, zeros.size());
            stream.next_in = reinterpret_cast<const uint8_t*>(zeros.data());
            stream.avail_in = n;
            left -= n;
        }
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        const lzma_ret ret = lzma_code(&stream, left == 0 && stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        out.append(reinterpret_cast<char*>(chunk), sizeof(chunk) - stream.avail_out);
        if (ret == LZMA_STREAM_END)
            break;
        if (ret != LZMA_OK)
            throw std::runtime_error("lzma encode");
    }
    lzma_end(&stream);
    return out;
}

// A session whose downloads table the test fills.
class DownloadSession : public VfsSession
{
protected:
    void SetUp() override
    {
        VfsSession::SetUp();
        g_resources.setDownloadLookupHook([this](std::string& name) -> ResourceManager::DownloadBytes {
            if (!name.empty() && name.front() == '/')
                name.erase(0, 1);
            const auto it = m_downloads.find(name);
            return it == m_downloads.end() ? nullptr : it->second;
        });
    }

    void TearDown() override
    {
        g_resources.setDownloadLookupHook({});
        VfsSession::TearDown();
    }

    void serve(const std::string& name, std::string bytes)
    {
        m_downloads[name] = std::make_shared<const std::string>(std::move(bytes));
    }

    // Every file below the folder, by its path relative to it, with its bytes.
    static std::map<std::string, std::string> filesBelow(const std::filesystem::path& folder)
    {
        std::map<std::string, std::string> files;
        if (!std::filesystem::exists(folder))
            return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_symlink() || !entry.is_directory())
                files[std::filesystem::relative(entry.path(), folder).generic_string()] =
                    entry.is_symlink() ? "<link>" : readDisk(entry.path());
        }
        return files;
    }

private:
    std::map<std::string, ResourceManager::DownloadBytes> m_downloads;
};

}
