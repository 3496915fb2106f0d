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
    if (fd < 0) {
        if (errno == ENOENT)
            return FileKey::Missing;
        g_logger.warning("Secret key file '{}' refused: it cannot be opened", path);
        return FileKey::Refused;
    }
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

std::string randomKey()
{
    std::string key(secretprotector::KeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
        secretfiles::wipe(key);
    return key;
}

}

SecretKeyStore::~SecretKeyStore() { reset(); }

std::string SecretKeyStore::keyFolder(const std::string& writeDir) { return secretfiles::join(writeDir, "secret-key"); }

std::string SecretKeyStore::keyFilePath(const std::string& writeDir) { return secretfiles::join(keyFolder(writeDir), "key"); }

void SecretKeyStore::reset()
{
    secretfiles::wipe(m_keyringKey);
    secretfiles::wipe(m_fileKey);
    m_writeDir.clear();
    m_keyringLookedUp = false;
    m_keyringEmpty = false;
    m_file = FileState::Unknown;
    m_writePlace.reset();
}

void SecretKeyStore::follow(const std::string& writeDir)
{
    // The key file and the records that decide the choice belong to one write directory.
    if (writeDir == m_writeDir)
        return;
    reset();
    m_writeDir = writeDir;
}

void SecretKeyStore::lookUpKeyring()
{
    if (m_keyringLookedUp)
        return;
    m_keyringLookedUp = true;
    // Locked or damaged, a key that is there is never replaced.
    m_keyringEmpty = keyringkey::find(m_keyringKey) == keyringkey::Lookup::Missing;
}

void SecretKeyStore::lookUpFile()
{
    if (m_file != FileState::Unknown)
        return;
    switch (readKeyFile(m_writeDir, m_fileKey)) {
    case FileKey::Read:
        m_file = FileState::Read;
        return;
    case FileKey::Missing:
        m_file = FileState::Missing;
        return;
    case FileKey::Refused:
        m_file = FileState::Refused;
        return;
    }
}

const std::string& SecretKeyStore::key(Place place, const std::string& writeDir)
{
    follow(writeDir);
    if (place == Place::Keyring) {
        lookUpKeyring();
        return m_keyringKey;
    }
    lookUpFile();
    return m_fileKey;
}

std::optional<SecretKeyStore::Place> SecretKeyStore::placeForWriting(const std::string& writeDir,
                                                                     const SealsRecords& sealsRecords)
{
    follow(writeDir);
    if (!m_writePlace) {
        lookUpKeyring();
        lookUpFile();
        m_writePlace = choose(sealsRecords);
    }
    return m_writePlace;
}

std::optional<SecretKeyStore::Place> SecretKeyStore::choose(const SealsRecords& sealsRecords)
{
    if (!m_keyringKey.empty() && !m_fileKey.empty())
        return sealsRecords(Place::Keyring, m_keyringKey) ? Place::Keyring : Place::File;
    if (!m_keyringKey.empty())
        return Place::Keyring;
    if (!m_fileKey.empty())
        return Place::File;
    if (m_keyringEmpty && makeKeyringKey())
        return Place::Keyring;
    if (m_file == FileState::Refused && sealsRecords(Place::File, {})) {
        g_logger.warning("Secret key file '{}' not replaced: secrets sealed with it remain", keyFilePath(m_writeDir));
        return std::nullopt;
    }
    if (makeFileKey(m_file == FileState::Refused))
        return Place::File;
    return std::nullopt;
}

bool SecretKeyStore::makeKeyringKey()
{
    std::string key = randomKey();
    if (key.empty() || !keyringkey::store(key)) {
        secretfiles::wipe(key);
        return false;
    }
    m_keyringEmpty = false;
    m_keyringKey = std::move(key);
    return true;
}

bool SecretKeyStore::makeFileKey(bool replace)
{
    std::string key = randomKey();
    if (key.empty() || !secretfiles::preparePrivateFolder(keyFolder(m_writeDir))) {
        secretfiles::wipe(key);
        return false;
    }
    const std::string path = keyFilePath(m_writeDir);
    const secretfiles::Created made = replace ? (secretfiles::replaceWhole(path, key) ? secretfiles::Created::Made
                                                                                      : secretfiles::Created::Failed)
                                              : secretfiles::createWhole(path, key);
    if (made == secretfiles::Created::Made) {
        m_file = FileState::Read;
        m_fileKey = std::move(key);
        return true;
    }
    secretfiles::wipe(key);
    // Another process made one first: that one is the key.
    if (made == secretfiles::Created::Exists) {
        m_file = FileState::Unknown;
        lookUpFile();
    }
    return !m_fileKey.empty();
}
