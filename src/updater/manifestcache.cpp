#include "updater/manifestcache.h"

#include "updater/fs.h"
#include "updater/json.h"

#include <cstdlib>
#include <limits>

namespace qen::updater {

bool parseManifestCache(const char* data, size_t length, ManifestCache& out)
{
    out = ManifestCache{};
    if (length > MaxCacheText)
        return false;
    JsonValue root;
    std::string error;
    if (!parseJson(data, length, root, error) || root.type != JsonValue::Type::Object)
        return false;
    const JsonValue* version = root.find("v");
    const JsonValue* fetchedAt = root.find("fetchedAt");
    const JsonValue* maxSeen = root.find("maxSeen");
    const JsonValue* body = root.find("body");
    uint64_t versionNumber = 0;
    uint64_t fetched = 0;
    if (!version || !version->toUnsigned(versionNumber) || versionNumber != 1)
        return false;
    // Above the signed range it would wrap to a time in the past.
    if (!fetchedAt || !fetchedAt->toUnsigned(fetched) || fetched > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    if (!maxSeen || maxSeen->type != JsonValue::Type::String || !body || body->type != JsonValue::Type::String)
        return false;
    BuildId seen;
    if (!maxSeen->text.empty() && !parseBuildId(maxSeen->text, seen))
        return false;
    out.fetchedAt = static_cast<int64_t>(fetched);
    out.maxSeen = maxSeen->text;
    out.body = body->text;
    out.valid = true;
    return true;
}

std::string serializeManifestCache(const ManifestCache& cache)
{
    return "{\"v\":1,\"fetchedAt\":" + std::to_string(cache.fetchedAt) + ",\"maxSeen\":" + jsonQuote(cache.maxSeen)
           + ",\"body\":" + jsonQuote(cache.body) + "}\n";
}

Judgement ManifestCache::judgeOffline(const uint8_t* publicKey, const ManifestRules& rules, const BuildId& running,
                                      int64_t now, int64_t maxAge) const
{
    if (!valid)
        return { CheckAction::Required, Verdict::OfflineNoCache };
    const ManifestCheck check = parseManifest(body.data(), body.size(), publicKey, rules);
    if (check.status != ManifestStatus::Ok)
        return { CheckAction::Required, Verdict::OfflineNoCache };
    if (check.manifest.platform != running.platform || check.manifest.buildId != running.text)
        return { CheckAction::Required, Verdict::OfflineOtherBuild };
    BuildId seen;
    if (!maxSeen.empty() && parseBuildId(maxSeen, seen) && seen.date > running.date)
        return { CheckAction::Required, Verdict::OfflineNewerSeen };
    // fetchedAt is at most INT64_MAX and now is not below it here, so the
    // difference cannot overflow.
    if (now < fetchedAt || now - fetchedAt > maxAge)
        return { CheckAction::Required, Verdict::OfflineCacheTooOld };
    return { CheckAction::Continue, Verdict::OfflineThisBuild };
}

std::string manifestCachePath(const std::string& exePath, const char* xdgCacheHome, const char* home)
{
    std::string base;
    if (xdgCacheHome && *xdgCacheHome)
        base = xdgCacheHome;
    else if (home && *home)
        base = std::string(home) + "/.cache";
    if (base.empty() || base.size() > 259)
        base = parentDirectory(exePath);
    return base + "/Quennith74/updater-cache.json";
}

std::string manifestCachePath(const std::string& exePath)
{
    return manifestCachePath(exePath, std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

} // namespace qen::updater
