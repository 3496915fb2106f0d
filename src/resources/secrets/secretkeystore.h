#pragma once

#include <string>

// Where the secret store's key lives: the desktop's Secret Service when one
// answers, else a 0600 file in a 0700 folder of its own. A key found in one
// place is used from there; the places are looked at once, at the first use.
class SecretKeyStore
{
public:
    enum class Place
    {
        Keyring,
        File
    };

    ~SecretKeyStore();

    // The key for reading, empty when there is none (or it is unusable).
    const std::string& keyForReading(const std::string& writeDir);
    // The key for writing, made and kept on first need; empty on failure.
    const std::string& keyForWriting(const std::string& writeDir);
    // Where the key was found or put; meaningful once one is held.
    Place place() const { return m_place; }
    // Forgets what was looked up, so the next use looks again.
    void reset();

    static std::string keyFolder(const std::string& writeDir);
    static std::string keyFilePath(const std::string& writeDir);

private:
    void lookUp(const std::string& writeDir);

    bool m_lookedUp{ false };
    // A key that exists but cannot be used (a bad key file, a locked
    // keyring): nothing replaces it.
    bool m_refused{ false };
    bool m_keyringAnswers{ false };
    Place m_place{ Place::File };
    std::string m_key;
};
