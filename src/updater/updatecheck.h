#pragma once

#include "updater/manifest.h"
#include "updater/verdict.h"

#include <string>
#include <vector>

namespace qen::updater {

struct Updater;

struct CheckResult
{
    CheckAction action{ CheckAction::Required };
    Verdict verdict{ Verdict::OfflineNoCache };
    std::string buildId;
    int32_t date{ 0 };
    std::string platform;
    std::string version;
    std::vector<ManifestFile> files;
    int32_t exeIndex{ -1 };
    bool cancelled{ false };
};

// Fetches and judges the signed manifest, or the cached one when no usable
// manifest comes; keeps the cache of the last accepted one.
CheckResult checkForUpdate(Updater& updater, const BuildId& running);

} // namespace qen::updater
