#pragma once

#include "resources/secrets/secretkeystore.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <optional>
#include <string>

namespace secretprotector {
struct Identity;
}
namespace secretrecord {
struct Record;
}

// The product's native services. Holds the module lock list: the digests of
// the release files that "modules.lock" names, by path below the release root.
class QenNative
{
public:
    // Reads and parses "modules.lock" once; an edited list counts from the
    // next start only.
    void loadModuleLock();
    // The descriptor "/D/F" of the release, listed with a matching digest.
    bool verifyModuleFile(const std::string& path);
    // The verified descriptor's bytes, read once: what was hashed is what
    // the caller parses, so no other file on the search path can stand in.
    // A listed file that cannot be read leaves the reason in readError.
    std::optional<std::string> readVerifiedModuleFile(const std::string& path, std::string* readError = nullptr);
    bool enforcesModuleLock() const { return true; }

    // Forgets the list, so that the next check reads it again.
    void resetModuleLock();

    std::string buildId() const;

    // Small per-user secrets, one file each below the write directory, that
    // open only for the same user on the same machine. Names are 1 to 32 of
    // a-z, 0-9 and "_"; values 1 to 4096 bytes.
    bool secretStore(const std::string& name, const std::string& value);
    // Empty when there is none or it does not open; a file of the older
    // form is returned and stored again (one that is not base64 throws).
    std::string secretLoad(const std::string& name);
    void secretDelete(const std::string& name);
    // "file" when a non-empty secret file exists for the name.
    std::string secretBackend(const std::string& name);
    std::string secretFilePath(const std::string& name) const;
    // The keys found; after a reset the next secret call looks again.
    SecretKeyStore& secretKeys() { return m_secretKeys; }

private:
    static std::optional<std::string> readReleaseFile(const std::string& path, std::string* error = nullptr);

    std::string secretFolder() const;
    // Opens with the key the record names, the other when that one is not here.
    std::optional<std::string> openRecord(const std::string& name, const secretrecord::Record& record,
                                          const secretprotector::Identity& identity);
    // Whether a record here names the place, or has no name and opens with
    // the key (any such record when no key is given).
    bool sealsRecords(SecretKeyStore::Place place, const std::string& key, const secretprotector::Identity& identity);

    bool m_moduleLockLoaded{ false };
    SecretKeyStore m_secretKeys;
    boost::unordered_flat_map<std::string, std::string> m_moduleLock;
};

extern QenNative g_qen;
