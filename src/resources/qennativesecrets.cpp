#include "resources/qennative.h"

#include "app/core/crypt.h"
#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "resources/resourcemanager.h"
#include "resources/secrets/secretfiles.h"
#include "resources/secrets/secretprotector.h"
#include "resources/secrets/secretrecord.h"

#include <filesystem>

#include <unistd.h>

namespace {

using Place = SecretKeyStore::Place;

constexpr size_t MaxNameLength = 32;
constexpr size_t MaxValueSize = 4096;

bool isValidName(const std::string& name)
{
    if (name.empty() || name.size() > MaxNameLength)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Without a write directory every path would start at the file system's root.
bool hasWriteDir()
{
    if (!g_resources.getWriteDir().empty())
        return true;
    g_logger.warning("secret store: no write directory");
    return false;
}

Place otherPlace(Place place) { return place == Place::Keyring ? Place::File : Place::Keyring; }

std::optional<std::string> openWith(const std::string& key, std::string_view sealed,
                                    const secretprotector::Identity& identity)
{
    if (key.empty())
        return std::nullopt;
    return secretprotector::open(key, sealed, identity);
}

}

std::string QenNative::buildId() const { return g_app.getBuildId(); }

std::string QenNative::secretFolder() const { return secretfiles::join(g_resources.getWriteDir(), "secrets"); }

std::string QenNative::secretFilePath(const std::string& name) const { return secretfiles::join(secretFolder(), name); }

bool QenNative::secretStore(const std::string& name, const std::string& value)
{
    if (!isValidName(name) || value.empty() || value.size() > MaxValueSize || !hasWriteDir())
        return false;
    const std::optional<secretprotector::Identity> identity = secretprotector::currentIdentity();
    if (!identity) {
        g_logger.warning("Secret '{}' not stored: this machine has no id", name);
        return false;
    }
    if (!secretfiles::preparePrivateFolder(secretFolder()))
        return false;
    const std::string writeDir = g_resources.getWriteDir();
    const std::optional<Place> place = m_secretKeys.placeForWriting(
        writeDir, [&](Place keyPlace, const std::string& key) { return sealsRecords(keyPlace, key, *identity); });
    if (!place) {
        g_logger.warning("Secret '{}' not stored: no key", name);
        return false;
    }
    const std::optional<std::string> sealed = secretprotector::seal(m_secretKeys.key(*place, writeDir), value, *identity);
    if (!sealed)
        return false;
    return secretfiles::replaceWhole(secretFilePath(name), secretrecord::make(*place, *sealed));
}

std::string QenNative::secretLoad(const std::string& name)
{
    if (!isValidName(name) || !hasWriteDir() || !secretfiles::isOwnFolderOrMissing(secretFolder()))
        return {};
    const std::optional<std::string> content = secretfiles::readWhole(secretFilePath(name));
    if (!content || content->empty())
        return {};
    const secretrecord::Record record = secretrecord::parse(*content);
    if (record.form == secretrecord::Form::Foreign)
        return {};
    if (record.form == secretrecord::Form::Older) {
        // Sealed by the settings' own cipher on this machine.
        std::string plain = g_crypt.decrypt(*content, true);
        if (!plain.empty())
            secretStore(name, plain);
        return plain;
    }
    const std::optional<secretprotector::Identity> identity = secretprotector::currentIdentity();
    if (!identity)
        return {};
    return openRecord(name, record, *identity).value_or(std::string());
}

std::optional<std::string> QenNative::openRecord(const std::string& name, const secretrecord::Record& record,
                                                 const secretprotector::Identity& identity)
{
    const std::string& writeDir = g_resources.getWriteDir();
    // Before records named their key, the keyring's came first.
    if (record.form == secretrecord::Form::Unnamed) {
        if (std::optional<std::string> plain = openWith(m_secretKeys.key(Place::Keyring, writeDir), record.sealed, identity))
            return plain;
        return openWith(m_secretKeys.key(Place::File, writeDir), record.sealed, identity);
    }
    if (!record.key) {
        g_logger.warning("Secret '{}' not opened: it names a key this program does not know", name);
        return std::nullopt;
    }
    const std::string& named = m_secretKeys.key(*record.key, writeDir);
    if (!named.empty())
        return secretprotector::open(named, record.sealed, identity);
    if (std::optional<std::string> plain = openWith(m_secretKeys.key(otherPlace(*record.key), writeDir), record.sealed, identity))
        return plain;
    g_logger.warning("Secret '{}' not opened: the {} key that sealed it is not here", name,
                     secretrecord::describe(*record.key));
    return std::nullopt;
}

bool QenNative::sealsRecords(Place place, const std::string& key, const secretprotector::Identity& identity)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(secretFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isValidName(name))
            continue;
        std::optional<std::string> content = secretfiles::readWhole(it->path().string());
        if (!content)
            continue;
        const secretrecord::Record record = secretrecord::parse(*content);
        bool sealed = record.form == secretrecord::Form::Named && record.key == place;
        if (record.form == secretrecord::Form::Unnamed) {
            std::optional<std::string> plain = key.empty() ? std::nullopt : secretprotector::open(key, record.sealed, identity);
            sealed = key.empty() || plain;
            if (plain)
                secretfiles::wipe(*plain);
        }
        secretfiles::wipe(*content);
        if (sealed)
            return true;
    }
    return false;
}

void QenNative::secretDelete(const std::string& name)
{
    if (isValidName(name) && !g_resources.getWriteDir().empty())
        ::unlink(secretFilePath(name).c_str());
}

std::string QenNative::secretBackend(const std::string& name)
{
    if (!isValidName(name) || g_resources.getWriteDir().empty())
        return {};
    const std::optional<std::string> content = secretfiles::readWhole(secretFilePath(name));
    return content && !content->empty() ? "file" : std::string();
}
