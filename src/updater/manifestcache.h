#pragma once

#include "updater/manifest.h"
#include "updater/verdict.h"

#include <cstdint>
#include <string>

namespace qen::updater {

// The last manifest accepted online, when it was fetched and the newest
// build seen online. It holds no trust: the body is verified at every use.
struct ManifestCache
{
    int64_t fetchedAt{ 0 };
    std::string maxSeen;
    std::string body;
    bool valid{ false };

    Judgement judgeOffline(const uint8_t* publicKey, const ManifestRules& rules, const BuildId& running, int64_t now,
                           int64_t maxAge) const;
};

constexpr size_t MaxCacheText = 262144;
constexpr uint64_t MaxCacheFile = 524288;

bool parseManifestCache(const char* data, size_t length, ManifestCache& out);
std::string serializeManifestCache(const ManifestCache& cache);

// "<cache base>/Quennith74/updater-cache.json", the base being
// ${XDG_CACHE_HOME:-$HOME/.cache}; the executable's folder when that gives
// no base of 1 to 259 bytes.
std::string manifestCachePath(const std::string& exePath, const char* xdgCacheHome, const char* home);
std::string manifestCachePath(const std::string& exePath);

} // namespace qen::updater
