#include "resources/secrets/secretkeystore.h"

#include "app/core/logger.h"
#include "resources/secrets/keyringkey.h"
#include "resources/secrets/secretfiles.h"
#include "resources/secrets/secretprotector.h"

#include <openssl/rand.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class FileKey
{
    Read,
    Missing,
    Refused
};

FileKey readKeyFile(const std::string& writeDir, std::string& key)
{
    const std::string folder = SecretKeyStore::keyFolder(writeDir);
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0)
        return errno == ENOENT ? FileKey::Missing : FileKey::Refused;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        g_logger.warning("Secret key folder '{}' refused: not a folder of this user", folder);
        return FileKey::Refused;
    }
    const std::string path = SecretKeyStore::keyFilePath(writeDir);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? FileKey::Missing : FileKey::Refused;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        g_logger.warning("Secret key file '{}' refused: not a private file of this user", path);
        return FileKey::Refused;
    }
    key.assign(secretprotector::KeySize + 1, '\0');
    ssize_t got = 0;
    do
        got = ::read(fd, key.data(), key.size());
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got != static_cast<ssize_t>(secretprotector::KeySize)) {
        secretfiles::wipe(key);
        g_logger.warning("Secret key file '{}' refused: it does not hold a key", path);
        return FileKey::Refused;
    }
    key.resize(secretprotector::KeySize);
    return FileKey::Read;
}

}

SecretKeyStore::~SecretKeyStore() { secretfiles::wipe(m_key); }

std::string SecretKeyStore::keyFolder(const std::string& writeDir) { return secretfiles::join(writeDir, "secret-key"); }

std::string SecretKeyStore::keyFilePath(const std::string& writeDir) { return secretfiles::join(keyFolder(writeDir), "key"); }

void SecretKeyStore::reset()
{
    secretfiles::wipe(m_key);
    m_lookedUp = false;
    m_refused = false;
    m_keyringAnswers = false;
    m_place = Place::File;
}

void SecretKeyStore::lookUp(const std::string& writeDir)
{
    if (m_lookedUp)
        return;
    m_lookedUp = true;
    const keyringkey::Lookup lookup = keyringkey::find(m_key);
    m_keyringAnswers = lookup != keyringkey::Lookup::Unavailable;
    if (lookup == keyringkey::Lookup::Found) {
        m_place = Place::Keyring;
        return;
    }
    // The key is there but locked away: no second key is made beside it.
    if (lookup == keyringkey::Lookup::Locked) {
        m_place = Place::Keyring;
        m_refused = true;
        return;
    }
    switch (readKeyFile(writeDir, m_key)) {
    case FileKey::Read:
        m_place = Place::File;
        return;
    case FileKey::Refused:
        m_refused = true;
        return;
    case FileKey::Missing:
        m_place = m_keyringAnswers ? Place::Keyring : Place::File;
        return;
    }
}

const std::string& SecretKeyStore::keyForReading(const std::string& writeDir)
{
    lookUp(writeDir);
    return m_key;
}

const std::string& SecretKeyStore::keyForWriting(const std::string& writeDir)
{
    lookUp(writeDir);
    if (!m_key.empty() || m_refused)
        return m_key;
    std::string key(secretprotector::KeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
        return m_key;
    if (m_keyringAnswers && keyringkey::store(key)) {
        m_place = Place::Keyring;
        m_key = std::move(key);
        return m_key;
    }
    if (secretfiles::preparePrivateFolder(keyFolder(writeDir)) && secretfiles::replaceWhole(keyFilePath(writeDir), key)) {
        m_place = Place::File;
        m_key = std::move(key);
        return m_key;
    }
    secretfiles::wipe(key);
    return m_key;
}
