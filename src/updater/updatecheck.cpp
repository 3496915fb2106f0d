#include "updater/updatecheck.h"

#include "updater/fs.h"
#include "updater/manifestcache.h"
#include "updater/sinks.h"
#include "updater/transport.h"
#include "updater/updater.h"

namespace qen::updater {

namespace {

Judgement judgeCache(Updater& updater, const ManifestCache& cache, const BuildId& running)
{
    const Judgement judgement = cache.judgeOffline(updater.publicKey, updater.manifestRules, running, updater.nowSeconds(),
                                                   updater.maxCacheAge);
    updater.log(std::string("updater: ") + verdictName(judgement.verdict));
    return judgement;
}

} // namespace

CheckResult checkForUpdate(Updater& updater, const BuildId& running)
{
    CheckResult result;
    MemSink sink(&updater);
    const HttpResult fetched = updater.transport->get(updater.manifestUrl, 0, sink);
    if (sink.cancelled) {
        result.cancelled = true;
        return result;
    }

    ManifestCache cache;
    std::string text;
    if (updater.fs->readFile(updater.cachePath, text, MaxCacheFile) && !parseManifestCache(text.data(), text.size(), cache)) {
        updater.log("updater: cache unreadable, ignoring it");
        cache = ManifestCache{};
    }

    const auto offline = [&] {
        const Judgement judgement = judgeCache(updater, cache, running);
        result.action = judgement.action;
        result.verdict = judgement.verdict;
        return result;
    };
    if (!fetched.complete || fetched.status != 200) {
        std::string line = "updater: manifest fetch failed (status " + std::to_string(fetched.status);
        if (!fetched.error.empty())
            line += ", " + fetched.error;
        updater.log(line + ")");
        return offline();
    }
    const ManifestCheck check = parseManifest(sink.body.data(), sink.body.size(), updater.publicKey, updater.manifestRules);
    if (check.status != ManifestStatus::Ok) {
        updater.log("updater: manifest rejected: " + check.error);
        return offline();
    }
    const Manifest& manifest = check.manifest;
    const Judgement judgement = manifest.judgeOnline(running, cache.maxSeen, updater.updatedFlag);
    result.action = judgement.action;
    result.verdict = judgement.verdict;
    if (judgement.verdict == Verdict::OtherPlatform) {
        updater.log("updater: manifest is for another platform, treat as offline");
        return offline();
    }
    updater.log(std::string("updater: ") + verdictName(judgement.verdict));
    result.buildId = manifest.buildId;
    result.date = manifest.date;
    result.platform = manifest.platform;
    result.version = manifest.version;
    result.files = manifest.files;
    result.exeIndex = manifest.exeIndex;
    if (static_cast<int32_t>(judgement.verdict) <= static_cast<int32_t>(Verdict::StartedUpdated)) {
        ManifestCache fresh;
        fresh.fetchedAt = updater.nowSeconds();
        fresh.maxSeen = manifest.buildId;
        fresh.body = sink.body;
        fresh.valid = true;
        if (updater.fs->writeFileAtomic(updater.cachePath, serializeManifestCache(fresh)) != FsOk)
            updater.log("updater: could not write the manifest cache");
    }
    return result;
}

} // namespace qen::updater
