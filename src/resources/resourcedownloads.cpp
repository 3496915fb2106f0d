#include "resources/resourcemanager.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "resources/archiveentryname.h"
#include "resources/lzmastream.h"
#include "resources/physfserror.h"

#include <archive.h>
#include <archive_entry.h>
#include <physfs.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace {

// Downloads are outside input: what they unpack to is bounded.
constexpr size_t MaxUnpackedBytes = 268435456;
constexpr size_t PieceSize = 8192;

struct ArchiveReaderFree
{
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderFree>;

const char* archiveError(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? text : "unknown error";
}

std::string entryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return utf8;
    if (const char* name = archive_entry_pathname(entry))
        return name;
    return {};
}

bool fitsWriteSize(const std::string& name, size_t size)
{
    if (size <= UINT32_MAX)
        return true;
    g_logger.error("Unable to write file '{}': {}", name, physfsErrorText(PHYSFS_ERR_INVALID_ARGUMENT));
    return false;
}

}

bool ResourceManager::decompressLzma(const std::string& input, std::string& output)
{
    LzmaStream stream;
    // The decoder's own memory is bounded as well: a header may ask for a huge dictionary.
    if (const lzma_ret ret = lzma_auto_decoder(stream.get(), MaxUnpackedBytes, 0); ret != LZMA_OK) {
        g_logger.error("Unable to initialize LZMA decoder: {}", static_cast<int>(ret));
        return false;
    }

    output.clear();
    stream->next_in = reinterpret_cast<const uint8_t*>(input.data());
    stream->avail_in = input.size();
    uint8_t chunk[PieceSize];
    for (;;) {
        stream->next_out = chunk;
        stream->avail_out = sizeof(chunk);
        const lzma_ret ret = lzma_code(stream.get(), LZMA_FINISH);
        if (ret != LZMA_OK && ret != LZMA_STREAM_END) {
            g_logger.error("LZMA decompression failed: {}", static_cast<int>(ret));
            return false;
        }
        const size_t produced = sizeof(chunk) - stream->avail_out;
        if (output.size() + produced > MaxUnpackedBytes) {
            g_logger.error("LZMA decompression output exceeded limit ({} bytes)", MaxUnpackedBytes);
            return false;
        }
        output.append(reinterpret_cast<const char*>(chunk), produced);
        if (ret == LZMA_STREAM_END)
            return true;
    }
}

bool ResourceManager::writeDownloadedFile(const std::string& downloadName, const std::string& path, bool decompress)
{
    const DownloadBytes download = findDownloadedFile(downloadName);
    if (!download) {
        g_logger.error("Cannot find downloaded file '{}'", downloadName);
        return false;
    }
    std::string decompressed;
    if (decompress && !decompressLzma(*download, decompressed))
        return false;
    const std::string& bytes = decompress ? decompressed : *download;
    const std::string target = normalizePath(path);
    return fitsWriteSize(target, bytes.size()) &&
           writeFileData(target, bytes.data(), static_cast<uint32_t>(bytes.size()), true);
}

bool ResourceManager::extractDownloadedArchive(const std::string& downloadName, const std::string& destination,
                                               const std::string& prefix, bool strip)
{
    const DownloadBytes download = findDownloadedFile(downloadName);
    if (!download) {
        g_logger.error("Cannot find downloaded archive '{}'", downloadName);
        return false;
    }
    if (download->empty()) {
        g_logger.error("Downloaded archive '{}' is empty", downloadName);
        return false;
    }
    ArchiveReader reader(archive_read_new());
    if (!reader) {
        g_logger.error("Unable to initialize archive reader for '{}'", downloadName);
        return false;
    }
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_memory(reader.get(), download->data(), download->size()) != ARCHIVE_OK) {
        g_logger.error("Unable to open downloaded archive '{}': {}", downloadName, archiveError(reader.get()));
        return false;
    }

    std::string folder = normalizePath(destination);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';

    bool written = false;
    size_t total = 0;
    std::string data;
    for (;;) {
        archive_entry* entry = nullptr;
        const int header = archive_read_next_header(reader.get(), &entry);
        if (header == ARCHIVE_EOF)
            return written;
        if (header != ARCHIVE_OK) {
            g_logger.error("Unable to read archive '{}': {}", downloadName, archiveError(reader.get()));
            return false;
        }

        const std::string name = entryName(entry);
        const bool folderEntry = name.empty() || name.back() == '/' || name.back() == '\\' ||
                                 archive_entry_filetype(entry) == AE_IFDIR;
        if (folderEntry) {
            archive_read_data_skip(reader.get());
            continue;
        }
        const std::string relative = archiveentryname::outputName(name, prefix, strip);
        // Links and devices could point a later write anywhere.
        const bool regular = archive_entry_filetype(entry) == AE_IFREG && !archive_entry_hardlink(entry);
        if (relative.empty() || !regular) {
            if (!regular || !archiveentryname::isSafeRelative(name))
                g_logger.warning("Skipped archive entry '{}' of '{}': not a plain file inside the folder", name, downloadName);
            archive_read_data_skip(reader.get());
            continue;
        }

        data.clear();
        if (archive_entry_size_is_set(entry))
            data.reserve(static_cast<size_t>(std::clamp<la_int64_t>(archive_entry_size(entry), 0, MaxUnpackedBytes)));
        char piece[PieceSize];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), piece, sizeof(piece));
            if (got == 0)
                break;
            if (got < 0) {
                g_logger.error("Unable to read archive entry '{}' from '{}': {}", name, downloadName,
                               archiveError(reader.get()));
                return false;
            }
            const size_t size = static_cast<size_t>(got);
            if (data.size() + size > MaxUnpackedBytes) {
                g_logger.error("Archive entry '{}' from '{}' exceeds {} bytes", name, downloadName, MaxUnpackedBytes);
                return false;
            }
            if (total + size > MaxUnpackedBytes) {
                g_logger.error("Archive '{}' unpacks to more than {} bytes", downloadName, MaxUnpackedBytes);
                return false;
            }
            total += size;
            data.append(piece, size);
        }

        if (!writeFileData(folder + relative, data.data(), static_cast<uint32_t>(data.size()), true))
            return false;
        written = true;
    }
}

bool ResourceManager::extractDownloadedZip(const std::string& downloadName, const std::string& destination,
                                           const std::string& prefix, bool strip)
{
    return extractDownloadedArchive(downloadName, destination, prefix, strip);
}

template<typename Operation>
bool ResourceManager::inWorkDir(Operation&& operation)
{
    const std::string previous = m_writeDir;
    if (!setWriteDir(m_workDir))
        return false;
    const bool result = operation();
    restoreWriteDir(previous);
    addSearchPath(m_workDir, true);
    // The work directory is mounted once: drop the entries the switches left behind.
    if (!m_searchPaths.empty())
        m_searchPaths.erase(std::remove(m_searchPaths.begin() + 1, m_searchPaths.end(), m_workDir), m_searchPaths.end());
    return result;
}

void ResourceManager::restoreWriteDir(const std::string& previous)
{
    if (!previous.empty()) {
        setWriteDir(previous);
    } else {
        // There was none before: the work directory stops being written.
        PHYSFS_setWriteDir(nullptr);
        removeSearchPath(m_writeDir);
        m_writeDir.clear();
    }
    // Leaving the write directory unmounts the work directory; the list says so too.
    if (!PHYSFS_getMountPoint(m_workDir.c_str()))
        m_searchPaths.erase(std::remove(m_searchPaths.begin(), m_searchPaths.end(), m_workDir), m_searchPaths.end());
}

bool ResourceManager::writeDownloadedFileToWorkDir(const std::string& downloadName, const std::string& path, bool decompress)
{
    return inWorkDir([&] { return writeDownloadedFile(downloadName, path, decompress); });
}

bool ResourceManager::extractDownloadedArchiveToWorkDir(const std::string& downloadName, const std::string& destination,
                                                        const std::string& prefix, bool strip)
{
    return inWorkDir([&] { return extractDownloadedArchive(downloadName, destination, prefix, strip); });
}

bool ResourceManager::writeFileContentsToWorkDir(const std::string& path, const std::string& contents)
{
    return inWorkDir([&] {
        return fitsWriteSize(path, contents.size()) &&
               writeFileData(path, contents.data(), static_cast<uint32_t>(contents.size()), true);
    });
}

void ResourceManager::updateFiles(const std::set<std::string>& files)
{
    g_logger.info("Updating client, {} files", files.size());
    bool switched = false;
    inWorkDir([&] {
        switched = true;
        for (std::string name : files) {
            if (name.empty())
                continue;
            if (name.size() > 1 && name.front() == '/')
                name.erase(0, 1);
            if (!archiveentryname::isSafeRelative(name)) {
                g_logger.error("Cannot write file: {}: the name leaves the work directory", name);
                continue;
            }
            std::string key = name;
            const DownloadBytes download = m_downloadLookupHook ? m_downloadLookupHook(key) : nullptr;
            if (!download) {
                g_logger.error("Cannot find file: {} in downloads", name);
                continue;
            }
            if (!fitsWriteSize(name, download->size()) ||
                !writeFileData(name, download->data(), static_cast<uint32_t>(download->size()), true))
                g_logger.error("Cannot write file: {}", name);
        }
        return true;
    });
    if (!switched)
        g_logger.error("Cannot update client files: the work directory '{}' cannot be written", m_workDir);
}

void ResourceManager::updateExecutable(std::string fileName)
{
    if (fileName.size() < 3) {
        g_logger.error("Invalid executable name");
        return;
    }
    if (fileName.front() == '/')
        fileName.erase(0, 1);
    std::string key = fileName;
    const DownloadBytes download = m_downloadLookupHook ? m_downloadLookupHook(key) : nullptr;
    if (!download) {
        g_logger.error("Cannot find executable: {} in downloads", fileName);
        return;
    }

    // Written beside the running one; the work directory stays mounted.
    inWorkDir([&] {
        const std::filesystem::path running = m_executablePath.filename();
        const std::string newName = running.stem().string() + "-" + std::to_string(stdext::time()) + running.extension().string();
        g_logger.info("Updating binary file: {}", newName);

        if (PHYSFS_File* file = PHYSFS_openWrite(newName.c_str())) {
            const bool whole = PHYSFS_writeBytes(file, download->data(), download->size()) ==
                               static_cast<PHYSFS_sint64>(download->size());
            std::string error = whole ? std::string() : physfsErrorText(PHYSFS_ERR_NO_SPACE);
            if (!PHYSFS_close(file) && error.empty())
                error = physfsErrorText(PHYSFS_ERR_IO);
            std::error_code ec;
            if (error.empty())
                std::filesystem::permissions(std::filesystem::path(m_workDir) / newName, std::filesystem::perms(0755),
                                             std::filesystem::perm_options::replace, ec);
            if (error.empty() && ec)
                error = ec.message();
            if (!error.empty()) {
                g_logger.error("Can't write {}: {}", newName, error);
                PHYSFS_delete(newName.c_str());
            }
        } else {
            g_logger.error("Can't open {} for writing: {}", newName, physfsErrorText());
        }
        return true;
    });
}
