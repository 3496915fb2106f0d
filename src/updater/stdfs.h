#pragma once

#include "updater/fs.h"

#include <filesystem>
#include <functional>

namespace qen::updater {

// The file system over the standard library. The rename seam lets tests
// stand in for a rename across file systems.
class StdFs : public Fs
{
public:
    using RenameFn = std::function<void(const std::filesystem::path&, const std::filesystem::path&, std::error_code&)>;

    StdFs() = default;
    explicit StdFs(RenameFn rename) : m_rename(std::move(rename)) {}

    int64_t fileSize(const std::string& path) override;
    bool readFile(const std::string& path, std::string& out, uint64_t maxBytes) override;
    int32_t writeFileAtomic(const std::string& path, const std::string& content) override;
    std::unique_ptr<FileWriter> openWriter(const std::string& path, bool append, int32_t& errorClass) override;
    int32_t rename(const std::string& from, const std::string& to) override;
    int32_t link(const std::string& from, const std::string& to) override;
    int32_t remove(const std::string& path) override;
    bool sha256File(const std::string& path, std::string& hex) override;
    int32_t probeWritable(const std::string& folder) override;

private:
    void renameFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error) const;
    RenameFn m_rename;
};

} // namespace qen::updater
