#pragma once

#include "resources/filestream.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <vector>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

// The engine's virtual file system over PhysFS: search paths, the work,
// write and user directories, the archive appended to the executable and
// whole-file reads and writes.
class ResourceManager
{
public:
    // Hooks into the layers above, set once at start-up by their owners.
    // The folder of the running script ("/modules/client"), empty when none.
    using SourcePathHook = std::function<std::string()>;
    // True while the calling thread builds a draw pool.
    using DrawPoolActiveHook = std::function<bool()>;
    // The bytes of a finished download of the scripts' HTTP client, empty when
    // there is none; may drop one leading "/" from the name.
    using DownloadBytes = std::shared_ptr<const std::string>;
    using DownloadLookupHook = std::function<DownloadBytes(std::string&)>;

    void init(const char* argv0);
    void terminate();

    void setSourcePathHook(SourcePathHook hook) { m_sourcePathHook = std::move(hook); }
    void setDrawPoolActiveHook(DrawPoolActiveHook hook) { m_drawPoolActiveHook = std::move(hook); }
    void setDownloadLookupHook(DownloadLookupHook hook) { m_downloadLookupHook = std::move(hook); }

    // Work, write and user directories.
    bool discoverWorkDir(const std::string& marker);
    std::string getWorkDir() const { return m_workDir; }
    std::string getUserDir() const;
    bool setWriteDir(const std::string& path, bool ignored = false);
    bool setupUserWriteDir(const std::string& ignored = {});
    std::string getWriteDir() const { return m_writeDir; }
    void setUserDirOverride(const std::string& dir) { m_userDirOverride = dir; }
    const std::string& getUserDirOverride() const { return m_userDirOverride; }

    // The archive appended to the executable and package archives.
    bool mountAppendedArchive();
    bool mountAppendedArchive(const std::filesystem::path& executable);
    bool isPackaged() const { return m_packaged; }
    void searchAndAddPackages(const std::string& dir, const std::string& packageExtension);
    const std::filesystem::path& getExecutablePath() const { return m_executablePath; }

    // Search path.
    bool addSearchPath(const std::string& path, bool pushFront = false);
    bool removeSearchPath(const std::string& path);
    std::deque<std::string> getSearchPaths() const { return m_searchPaths; }

    // Names.
    std::string resolvePath(const std::string& name) const;
    std::string guessFilePath(const std::string& name, const std::string& type) const;
    bool isFileType(const std::string& name, const std::string& type) const;
    std::string getFileName(const std::string& path) const;
    std::string normalizePath(const std::string& name) const;

    // Existence and location.
    bool fileExists(const std::string& name) const;
    bool directoryExists(const std::string& name) const;
    std::string getRealDir(const std::string& name) const;
    std::string getRealPath(const std::string& name) const;
    int64_t getFileTime(const std::string& name) const;
    DownloadBytes findDownloadedFile(const std::string& name) const;

    // Reading.
    std::string readFileContents(const std::string& name) const;
    // The whole file into `content`, its storage reused; false when the file
    // does not open. A read that fails throws.
    bool readFileInto(const std::string& name, std::string& content) const;
    void readFileStream(const std::string& name, std::iostream& stream) const;
    FileStreamPtr openFile(const std::string& name) const;

    // Writing, inside the write directory; names are not resolved.
    bool writeFileContents(const std::string& name, const std::string& data);
    bool writeFileData(const std::string& name, const void* data, uint32_t size, bool createParents);
    FileStreamPtr createFile(const std::string& fileName);
    FileStreamPtr appendFile(const std::string& fileName);
    bool makeDir(const std::string& name);
    bool deleteFile(const std::string& name);

    // Listing, work-directory files and checksums.
    // The bare names in a directory, sorted; nothing and the reason when it
    // cannot be listed.
    std::optional<std::list<std::string>> listDirectoryNames(const std::string& directoryPath, std::string& error);
    std::list<std::string> listDirectoryFiles(const std::string& directoryPath = "", bool fullPath = false,
                                              bool raw = false, bool recursive = false);
    std::vector<std::string> getDirectoryFiles(const std::string& osDir, bool filenameOnly, bool recursive);
    // Empty for a name that would leave the work directory.
    std::filesystem::path workDirRelativePath(const std::string& name) const;
    bool fileExistsInWorkDir(const std::string& name) const;
    std::string readFileContentsFromWorkDir(const std::string& name) const;
    std::string fileSha256(const std::string& name) const;
    std::string fileSha256InWorkDir(const std::string& name) const;
    std::string fileChecksum(const std::string& name);
    std::map<std::string, std::string> filesChecksums();
    std::string selfChecksum();
    std::string createArchive(const std::map<std::string, std::string>& files);
    std::map<std::string, std::string> decompressArchive(const std::string& data);

    // Downloads written to files, archives unpacked, client update.
    bool decompressLzma(const std::string& input, std::string& output);
    bool writeDownloadedFile(const std::string& downloadName, const std::string& path, bool decompress);
    bool writeDownloadedFileToWorkDir(const std::string& downloadName, const std::string& path, bool decompress);
    bool extractDownloadedArchive(const std::string& downloadName, const std::string& destination,
                                  const std::string& prefix, bool strip);
    bool extractDownloadedZip(const std::string& downloadName, const std::string& destination,
                              const std::string& prefix, bool strip);
    bool extractDownloadedArchiveToWorkDir(const std::string& downloadName, const std::string& destination,
                                           const std::string& prefix, bool strip);
    bool writeFileContentsToWorkDir(const std::string& path, const std::string& contents);
    void updateFiles(const std::set<std::string>& files);
    void updateExecutable(std::string fileName);

private:
    bool createParentDirs(const std::string& normalizedName);
    template<typename Operation>
    bool inWorkDir(Operation&& operation);
    void restoreWriteDir(const std::string& previous);

    std::string m_workDir;
    bool m_packaged{ false };
    std::string m_writeDir;
    std::string m_userDirOverride;
    std::filesystem::path m_executablePath;
    std::deque<std::string> m_searchPaths;

    SourcePathHook m_sourcePathHook;
    DrawPoolActiveHook m_drawPoolActiveHook;
    DownloadLookupHook m_downloadLookupHook;
};

extern ResourceManager g_resources;
