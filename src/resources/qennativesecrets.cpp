#include "resources/qennative.h"

#include "app/core/crypt.h"
#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "resources/secrets/secretfiles.h"
#include "resources/secrets/secretprotector.h"

#include <unistd.h>

namespace {

constexpr size_t MaxNameLength = 32;
constexpr size_t MaxValueSize = 4096;
constexpr std::string_view Tag = "QENLXSEC1:";
// The other platform's protected blobs open only there.
constexpr std::string_view ForeignTag = "QENDPAPI1:";

bool isValidName(const std::string& name)
{
    if (name.empty() || name.size() > MaxNameLength)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.size() > prefix.size() && std::string_view(text).substr(0, prefix.size()) == prefix;
}

}

std::string QenNative::buildId() const { return g_app.getBuildId(); }

std::string QenNative::secretFolder() const { return secretfiles::join(g_resources.getWriteDir(), "secrets"); }

std::string QenNative::secretFilePath(const std::string& name) const { return secretfiles::join(secretFolder(), name); }

bool QenNative::secretStore(const std::string& name, const std::string& value)
{
    if (!isValidName(name) || value.empty() || value.size() > MaxValueSize)
        return false;
    const std::optional<secretprotector::Identity> identity = secretprotector::currentIdentity();
    if (!identity) {
        g_logger.warning("Secret '{}' not stored: this machine has no id", name);
        return false;
    }
    if (!secretfiles::preparePrivateFolder(secretFolder()))
        return false;
    const std::string& key = m_secretKeys.keyForWriting(g_resources.getWriteDir());
    if (key.empty()) {
        g_logger.warning("Secret '{}' not stored: no key", name);
        return false;
    }
    const std::optional<std::string> sealed = secretprotector::seal(key, value, *identity);
    if (!sealed)
        return false;
    std::string content(Tag);
    content += *sealed;
    return secretfiles::replaceWhole(secretFilePath(name), content);
}

std::string QenNative::secretLoad(const std::string& name)
{
    if (!isValidName(name) || !secretfiles::isOwnFolderOrMissing(secretFolder()))
        return {};
    const std::optional<std::string> content = secretfiles::readWhole(secretFilePath(name));
    if (!content || content->empty())
        return {};
    if (startsWith(*content, ForeignTag))
        return {};
    if (startsWith(*content, Tag)) {
        const std::optional<secretprotector::Identity> identity = secretprotector::currentIdentity();
        const std::string& key = m_secretKeys.keyForReading(g_resources.getWriteDir());
        if (!identity || key.empty())
            return {};
        return secretprotector::open(key, std::string_view(*content).substr(Tag.size()), *identity).value_or(std::string());
    }
    // The older form: sealed by the settings' own cipher on this machine.
    std::string plain = g_crypt.decrypt(*content, true);
    if (!plain.empty())
        secretStore(name, plain);
    return plain;
}

void QenNative::secretDelete(const std::string& name)
{
    if (isValidName(name))
        ::unlink(secretFilePath(name).c_str());
}

std::string QenNative::secretBackend(const std::string& name)
{
    if (!isValidName(name))
        return {};
    const std::optional<std::string> content = secretfiles::readWhole(secretFilePath(name));
    return content && !content->empty() ? "file" : std::string();
}
