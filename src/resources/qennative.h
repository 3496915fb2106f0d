#pragma once

#include <boost/unordered/unordered_flat_map.hpp>

#include <optional>
#include <string>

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

private:
    static std::optional<std::string> readReleaseFile(const std::string& path, std::string* error = nullptr);

    bool m_moduleLockLoaded{ false };
    boost::unordered_flat_map<std::string, std::string> m_moduleLock;
};

extern QenNative g_qen;
