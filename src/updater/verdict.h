#pragma once

#include <cstdint>

namespace qen::updater {

enum class CheckAction : int32_t
{
    Continue = 0,
    Update = 1,
    Required = 2,
};

enum class Verdict : int32_t
{
    UpToDate = 0,
    NewerWithExe = 1,
    NewerWithoutExe = 2,
    StartedUpdated = 3,
    OtherPlatform = 4,
    OlderThanThisBuild = 5,
    OlderThanSeen = 6,
    OfflineThisBuild = 7,
    OfflineNoCache = 8,
    OfflineCacheTooOld = 9,
    OfflineOtherBuild = 10,
    OfflineNewerSeen = 11,
};

struct Judgement
{
    CheckAction action{ CheckAction::Required };
    Verdict verdict{ Verdict::OfflineNoCache };
};

// The verdict's log text; "?" for a value out of range.
const char* verdictName(Verdict verdict);

} // namespace qen::updater
