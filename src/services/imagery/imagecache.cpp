#include "services/imagery/imagecache.h"

#include "resources/resourcemanager.h"

#include <fstream>
#include <system_error>

namespace qen::imgcache {

const char* statusWord(int status)
{
    static const char* const Words[] = { "ok", "missing", "name", "size", "hash", "write", "parse", "dat", "host", "datmismatch" };
    if (status < 0 || status > DatMismatch)
        return "name";
    return Words[status];
}

bool isLowerHex(std::string_view text, size_t length)
{
    if (text.size() != length)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::filesystem::path cacheDir()
{
    return std::filesystem::path(g_resources.getWriteDir()) / "cache" / "mapimg";
}

bool validPackName(int z, const std::string& file, const std::string& sha256, long long size)
{
    if (z < 0 || z > 15 || size <= 0 || !isLowerHex(sha256, 64))
        return false;
    const std::string prefix = std::to_string(z) + ".";
    if (file.size() != prefix.size() + 20 || file.compare(0, prefix.size(), prefix) != 0 ||
        file.compare(file.size() - 4, 4, ".bin") != 0)
        return false;
    const std::string_view digits = std::string_view(file).substr(prefix.size(), 16);
    return isLowerHex(digits, 16) && digits == std::string_view(sha256).substr(0, 16);
}

bool hostPinned(const std::string& url, const std::string& prefix)
{
    if (prefix.empty() || url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 33 || byte > 126 || c == '#' || c == '%' || c == '?' || c == '@' || c == '\\')
            return false;
    }
    return url.find("..") == std::string::npos && url.find("//", prefix.size()) == std::string::npos;
}

int readVerified(const std::filesystem::path& folder, const std::string& file, long long size, const std::string& sha256,
                 const HashFunction& hash, std::string& contents)
{
    std::error_code error;
    const std::filesystem::path path = folder / file;
    if (!std::filesystem::is_regular_file(path, error))
        return Missing;
    const auto actual = std::filesystem::file_size(path, error);
    if (error)
        return Missing;
    if (size < 1 || static_cast<unsigned long long>(size) > MaxPackBytes || actual != static_cast<unsigned long long>(size)) {
        std::filesystem::remove(path, error);
        return BadSize;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    {
        std::ifstream in(path, std::ios::binary);
        if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return Missing;
    }
    if (hash(bytes) != sha256) {
        std::filesystem::remove(path, error);
        return BadHash;
    }
    contents = std::move(bytes);
    return Ok;
}

int writeAtomically(const std::filesystem::path& folder, const std::string& file, const std::string& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return WriteFailed;
    const std::filesystem::path temporary = folder / (file + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return WriteFailed;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, error);
            return WriteFailed;
        }
    }
    std::filesystem::rename(temporary, folder / file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return WriteFailed;
    }
    return Ok;
}

int pruneDir(const std::filesystem::path& folder, const std::set<std::string>& keep)
{
    int removed = 0;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string extension = path.extension().string();
        if (extension != ".bin" && extension != ".tmp" && extension != ".part")
            continue;
        if (keep.contains(path.filename().string()))
            continue;
        std::error_code fileError;
        if (std::filesystem::is_regular_file(path, fileError) && std::filesystem::remove(path, fileError))
            ++removed;
    }
    return removed;
}

}
