#include "updater/verdict.h"

namespace qen::updater {

const char* verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::UpToDate: return "up-to-date";
    case Verdict::NewerWithExe: return "newer build with exe";
    case Verdict::NewerWithoutExe: return "newer build has no exe entry";
    case Verdict::StartedUpdated: return "started with --updated";
    case Verdict::OtherPlatform: return "manifest for another platform";
    case Verdict::OlderThanThisBuild: return "manifest older than this build (ignored)";
    case Verdict::OlderThanSeen: return "manifest older than the newest seen (ignored)";
    case Verdict::OfflineThisBuild: return "offline, cached manifest names this build";
    case Verdict::OfflineNoCache: return "offline, no usable cached manifest";
    case Verdict::OfflineCacheTooOld: return "offline, cached manifest older than 14 days";
    case Verdict::OfflineOtherBuild: return "offline, cached manifest names another build";
    case Verdict::OfflineNewerSeen: return "offline, a newer build was seen";
    }
    return "?";
}

} // namespace qen::updater
