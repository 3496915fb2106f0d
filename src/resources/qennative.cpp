#include "resources/qennative.h"

#include "app/core/crypt.h"
#include "app/core/logger.h"
#include "resources/resourcemanager.h"

#include <exception>
#include <string_view>

QenNative g_qen;

namespace {

constexpr size_t DigestLength = 64;

}

std::optional<std::string> QenNative::readReleaseFile(const std::string& path, std::string* error)
{
    // Packaged: through the virtual file system; loose: below the work
    // directory on disk. Either way nothing outside the release is read.
    try {
        return g_resources.readFileContentsFromWorkDir(path);
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

void QenNative::loadModuleLock()
{
    m_moduleLockLoaded = true;
    m_moduleLock.clear();

    const std::string text = readReleaseFile("modules.lock").value_or(std::string());
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + begin, end - begin);
        // Nothing is trimmed: a carriage return stays part of the path.
        if (line.size() > DigestLength + 2 && line[DigestLength] == ' ')
            m_moduleLock.try_emplace(std::string(line.substr(DigestLength + 2)), std::string(line.substr(0, DigestLength)));
        begin = end + 1;
    }

    if (m_moduleLock.empty())
        g_logger.error("qen: modules.lock missing or empty; no module will be discovered");
}

void QenNative::resetModuleLock()
{
    m_moduleLockLoaded = false;
    m_moduleLock.clear();
}

std::optional<std::string> QenNative::readVerifiedModuleFile(const std::string& path, std::string* readError)
{
    if (!m_moduleLockLoaded)
        loadModuleLock();

    const std::string key = "modules" + path;
    const auto it = m_moduleLock.find(key);
    if (it == m_moduleLock.end())
        return std::nullopt;

    std::optional<std::string> read = readReleaseFile(key, readError);
    if (!read)
        return std::nullopt;
    std::string content = std::move(*read);
    std::string digest;
    try {
        digest = Crypt::sha256(content);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (digest != it->second)
        return std::nullopt;
    return content;
}

bool QenNative::verifyModuleFile(const std::string& path)
{
    return readVerifiedModuleFile(path).has_value();
}
