#pragma once

#include "updater/manifest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qen::updater {

class Fs;
class Transport;

enum DownloadResult : int32_t
{
    DownloadOk = 0,
    DownloadCancelled = 1,
    DownloadCorrupt = 2,
    DownloadDisk = 3,
    DownloadReadOnly = 4,
    DownloadHttp = 5,
};

enum class ProgressPhase : uint32_t
{
    Checking = 0,
    Downloading = 1,
    Installing = 2,
    Ready = 3,
    Failed = 4,
    Required = 5,
};

// The button the user chose; the close box and Escape mean Cancel.
enum class UiRequest : int32_t
{
    None = 0,
    Play = 1,
    Cancel = 2,
    Retry = 3,
    OpenSite = 4,
};

struct ProgressState
{
    uint32_t phase{ 0 };
    std::string status;      // text key
    std::string detail;      // empty, a text key or plain text
    uint64_t done{ 0 };      // bytes received
    uint64_t total{ 0 };     // bytes expected, 0 when unknown
    double speed{ 0 };       // bytes per second, 0 while unmeasured
    std::string language{ "pt-BR" };

    // Phases 0 and 2, and phase 1 while the size is unknown: the window's
    // moving light needs its timer.
    bool isAnimated() const;
};

class IUpdaterUi
{
public:
    virtual ~IUpdaterUi() = default;
    virtual void update(const ProgressState& state) = 0;
    // Returns the pending request (a UiRequest value) and clears it.
    virtual int32_t takeCancelRequest() = 0;
    virtual void close() = 0;
};

// Stands in when no window can be shown: shows nothing, never asks anything.
// Stateless, so one instance serves every thread.
IUpdaterUi& nullUi();
// The same stand-in where an owner is wanted.
std::unique_ptr<IUpdaterUi> makeNullUi();

enum class InstallResult : int32_t
{
    Ok = 0,
    ReadOnly = 1,       // nothing changed: the executable's folder refused the rename
    Failed = 2,         // the previous build is in place, the staging file kept
    RollbackFailed = 3, // nothing under the executable's name; the log names the backup
};

// The context of one updater run; it does not own what its pointers name.
struct Updater
{
    Fs* fs{ nullptr };
    Transport* transport{ nullptr };
    IUpdaterUi* ui{ nullptr };
    const uint8_t* publicKey{ nullptr };  // 32 bytes of Ed25519 key
    ManifestRules manifestRules;          // the executable's name and the host's root address
    std::string exePath;
    std::string cachePath;
    std::string manifestUrl;
    std::string embeddedBuildId;
    std::vector<std::string> relaunchArgs;
    std::string language{ "pt-BR" };
    bool updatedFlag{ false };
    bool interactive{ false };
    int32_t lingerMs{ 0 };
    int64_t maxCacheAge{ 0 };
    std::function<int64_t()> nowSecondsHook;
    std::function<uint64_t()> nowMsHook;
    std::function<void(int)> sleepHook;
    std::function<bool(const std::string&, const std::vector<std::string>&)> relaunchHook;
    std::function<void(const std::string&)> openUrlHook;
    std::function<void(const std::string&)> logHook;

    // Brings the entry into the staging file, verified; a DownloadResult.
    int32_t download(const ManifestFile& entry);
    std::string stagingPath() const;

    void report(uint32_t phase, const char* status, const char* detail, uint64_t done, uint64_t total, double speed);
    uint64_t nowMs() const;
    int64_t nowSeconds() const;
    void sleepMs(int ms) const;
    void log(const std::string& line) const;

    std::string backupPath() const;  // exePath + ".old"
    // Puts the verified staging file in place of the executable, keeping the
    // previous build as the backup, and rolls back when that fails.
    InstallResult install();
    // Removes a leftover backup: 30 tries 100 ms apart after an update, else one.
    void removeOldBackup();
    // When nothing is under the executable's name (an install cut short by
    // an older build), puts the staged build there if the cached manifest
    // vouches for it, else the backup. False when no executable is left.
    bool repairInstall();
    // The staging file holds the executable that the cached manifest names.
    bool stagedBuildVerified();
};

} // namespace qen::updater
