#pragma once

#include <functional>
#include <optional>
#include <string>

// The secret store's two keys: one in the desktop's Secret Service, one in
// a 0600 file in a 0700 folder of its own below the write directory. Each
// record names the key that sealed it, so both may be in use; a key once
// made is never replaced while it may still open a record. Each place is
// looked at once, at its first use (or after the write directory changed).
class SecretKeyStore
{
public:
    enum class Place
    {
        Keyring,
        File
    };

    // Whether records of the write directory were sealed by the key kept
    // in the place (when the key is empty: may have been).
    using SealsRecords = std::function<bool(Place place, const std::string& key)>;

    ~SecretKeyStore();

    // The key kept in the place; empty when it has none that can be used.
    const std::string& key(Place place, const std::string& writeDir);
    // The place whose key seals new secrets, its key made there on first
    // need; nullopt when no key can be had.
    //
    // One key per user from then on: the key file once it exists, because it
    // answers in every session, with a bus or without; but a keyring key that
    // already sealed records here stays the one, so a session without a bus
    // does not move new secrets out of the keyring for good. A new key goes
    // to the keyring when it answers and can take one, else to the file.
    std::optional<Place> placeForWriting(const std::string& writeDir, const SealsRecords& sealsRecords);
    // Forgets what was looked up, so the next use looks again.
    void reset();

    static std::string keyFolder(const std::string& writeDir);
    static std::string keyFilePath(const std::string& writeDir);

private:
    enum class FileState
    {
        Unknown,
        Read,
        Missing,
        Refused // a file is there that cannot be used
    };

    void follow(const std::string& writeDir);
    void lookUpKeyring();
    void lookUpFile();
    std::optional<Place> choose(const SealsRecords& sealsRecords);
    bool makeKeyringKey();
    bool makeFileKey(bool replace);

    std::string m_writeDir;
    bool m_keyringLookedUp{ false };
    // The keyring answered and holds no key: one may be made there.
    bool m_keyringEmpty{ false };
    FileState m_file{ FileState::Unknown };
    std::optional<Place> m_writePlace;
    std::string m_keyringKey;
    std::string m_fileKey;
};
