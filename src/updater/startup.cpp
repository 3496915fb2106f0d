#include "updater/startup.h"

#include "app/platform/x11/fatalerrorbox.h"
#include "updater/fs.h"
#include "updater/httplib/httplibtransport.h"
#include "updater/installlock.h"
#include "updater/language.h"
#include "updater/manifestcache.h"
#include "updater/relaunch.h"
#include "updater/updatecheck.h"
#include "updater/window/windowui.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QEN_UPDATER_ENABLED
#define QEN_UPDATER_ENABLED 1
#endif

namespace qen::updater {

namespace {

constexpr std::string_view LangOption = "--lang=";
constexpr int64_t FourteenDays = 1209600;
constexpr char Caption[] = "Quennith74";
// A distribution's package turns the updater off: its package manager updates.
constexpr bool UpdaterEnabled = QEN_UPDATER_ENABLED != 0;

constexpr char MalformedBuildId[] = "updater: embedded build id is malformed, skipping the update check";
constexpr std::string_view DeletedMark = " (deleted)";
constexpr std::string_view LockSuffix = ".lock";
// A start waits this long for the install's lock; a relaunched build longer,
// since the updater that started it holds the lock until it has ended.
constexpr int LockWaitMs = 500;
constexpr int RelaunchedLockWaitMs = 5000;

std::string runningExecutable()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

// The all-zero placeholder of a build made without the product's key
// verifies no manifest: such a build has no update check to make.
bool hasSigningKey(const UpdaterSettings& settings)
{
    return std::any_of(settings.publicKey.begin(), settings.publicKey.end(), [](uint8_t byte) { return byte != 0; });
}

// Started by hand from the staged build or the backup while the
// executable's name is empty: the install is the one of that name.
std::string installedExecutable(const std::string& running, const std::string& exeName, Fs& fs)
{
    for (const char* suffix : { ".new", ".old" }) {
        if (!running.ends_with(suffix))
            continue;
        const std::string name = running.substr(0, running.size() - std::strlen(suffix));
        const size_t slash = name.find_last_of('/');
        if (name.substr(slash == std::string::npos ? 0 : slash + 1) == exeName && fs.fileSize(name) < 0)
            return name;
    }
    return running;
}

// Which file is under the name, so that an install by another updater
// while this one waited for the lock shows.
std::pair<dev_t, ino_t> fileIdentity(const std::string& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return { 0, 0 };
    return { info.st_dev, info.st_ino };
}

void writeError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string downloadPage(const Updater& updater)
{
    return updater.manifestRules.rootUrl + "download";
}

FlowOutcome outcome(int32_t kind, int32_t error, Verdict verdict)
{
    return { kind, error, static_cast<int32_t>(verdict) };
}

// The up-to-date or offline state stays up for the linger time; Play ends
// it early, Cancel ends the run.
bool lingerCancelled(Updater& updater)
{
    const uint64_t end = updater.nowMs() + static_cast<uint64_t>(updater.lingerMs);
    while (updater.nowMs() < end) {
        const int32_t request = updater.ui ? updater.ui->takeCancelRequest() : 0;
        if (request == static_cast<int32_t>(UiRequest::Cancel))
            return true;
        if (request == static_cast<int32_t>(UiRequest::Play))
            return false;
        updater.sleepMs(30);
    }
    return false;
}

bool cancelTaken(Updater& updater)
{
    return updater.ui && updater.ui->takeCancelRequest() == static_cast<int32_t>(UiRequest::Cancel);
}

int32_t downloadError(int32_t result)
{
    switch (result) {
    case DownloadCorrupt: return ErrorCorrupt;
    case DownloadDisk: return ErrorDisk;
    case DownloadReadOnly: return ErrorReadOnly;
    case DownloadHttp: return ErrorHttp;
    default: return ErrorInstall;
    }
}

} // namespace

StartupFlags parseStartupOptions(std::vector<std::string>& args)
{
    StartupFlags flags;
    if (args.empty())
        return flags;
    std::vector<std::string> kept;
    kept.reserve(args.size());
    kept.push_back(std::move(args[0]));
    for (size_t i = 1; i < args.size(); ++i) {
        std::string& arg = args[i];
        if (arg == "--no-update")
            flags.noUpdate = true;
        else if (arg == "--updated")
            flags.updated = true;
        else if (arg.starts_with(LangOption))
            flags.lang = arg.substr(LangOption.size());
        else
            kept.push_back(std::move(arg));
    }
    args = std::move(kept);
    return flags;
}

const char* errorTextKey(int32_t error)
{
    switch (error) {
    case ErrorReadOnly: return "updater.error.readonly";
    case ErrorCorrupt: return "updater.error.corrupt";
    case ErrorDisk: return "updater.error.disk";
    case ErrorHttp: return "updater.error.http";
    default: return "updater.error.install";
    }
}

std::vector<std::string> relaunchArguments(const Updater& updater)
{
    std::vector<std::string> arguments;
    for (const std::string& arg : updater.relaunchArgs) {
        if (arg != "--updated")
            arguments.push_back(arg);
    }
    arguments.emplace_back("--updated");
    return arguments;
}

bool waitForChoice(Updater& updater)
{
    for (;;) {
        const int32_t request = updater.ui ? updater.ui->takeCancelRequest() : 0;
        if (request == static_cast<int32_t>(UiRequest::Cancel))
            return false;
        if (request == static_cast<int32_t>(UiRequest::Retry))
            return true;
        if (request == static_cast<int32_t>(UiRequest::OpenSite) && updater.openUrlHook)
            updater.openUrlHook(downloadPage(updater));
        updater.sleepMs(30);
    }
}

FlowOutcome runUpdateFlow(Updater& updater)
{
    // Before anything else: the executable's name must hold a build.
    const bool installed = updater.repairInstall();
    BuildId running;
    if (!parseBuildId(updater.embeddedBuildId, running)) {
        updater.log(MalformedBuildId);
        return {};
    }
    // The backup may be the only build left.
    if (installed)
        updater.removeOldBackup();

    for (;;) {
        updater.report(static_cast<uint32_t>(ProgressPhase::Checking), "updater.checking", "", 0, 0, 0);
        const CheckResult check = checkForUpdate(updater, running);
        // A cancel that came while the check returned counts too: no second
        // state follows it.
        if (check.cancelled || cancelTaken(updater))
            return outcome(FlowOutcome::Closed, ErrorNone, check.verdict);

        int32_t error = ErrorNone;
        if (check.action == CheckAction::Continue) {
            const char* status = check.verdict == Verdict::UpToDate         ? "updater.uptodate"
                                 : check.verdict == Verdict::OfflineThisBuild ? "updater.offline"
                                                                              : nullptr;
            if (status) {
                updater.report(static_cast<uint32_t>(ProgressPhase::Ready), status, "", 0, 0, 0);
                if (updater.lingerMs > 0 && lingerCancelled(updater))
                    return outcome(FlowOutcome::Closed, ErrorNone, check.verdict);
            }
            return outcome(FlowOutcome::Continue, ErrorNone, check.verdict);
        }

        if (check.action == CheckAction::Required) {
            updater.report(static_cast<uint32_t>(ProgressPhase::Required), "updater.required.title",
                           "updater.required.body", 0, 0, 0);
            if (!updater.interactive)
                return outcome(FlowOutcome::Required, ErrorNone, check.verdict);
            if (waitForChoice(updater))
                continue;
            return outcome(FlowOutcome::Closed, ErrorNone, check.verdict);
        }

        // An update: the check named the executable's entry.
        if (check.exeIndex < 0 || static_cast<size_t>(check.exeIndex) >= check.files.size()) {
            error = ErrorInstall;
        } else {
            const ManifestFile& entry = check.files[static_cast<size_t>(check.exeIndex)];
            const int32_t probe = updater.fs->probeWritable(parentDirectory(updater.exePath));
            if (probe != FsOk)
                error = probe == FsAccessDenied ? ErrorReadOnly : ErrorDisk;
            if (error == ErrorNone) {
                updater.report(static_cast<uint32_t>(ProgressPhase::Downloading), "updater.downloading", "", 0,
                               entry.size, 0);
                const int32_t downloaded = updater.download(entry);
                if (downloaded == DownloadCancelled)
                    return outcome(FlowOutcome::Closed, ErrorNone, check.verdict);
                if (downloaded != DownloadOk)
                    error = downloadError(downloaded);
            }
            if (error == ErrorNone) {
                updater.report(static_cast<uint32_t>(ProgressPhase::Installing), "updater.installing", "", 0, 0, 0);
                const InstallResult installed = updater.install();
                if (installed == InstallResult::ReadOnly)
                    error = ErrorReadOnly;
                else if (installed != InstallResult::Ok)
                    error = ErrorInstall;
            }
            if (error == ErrorNone) {
                if (updater.relaunchHook && updater.relaunchHook(updater.exePath, relaunchArguments(updater)))
                    return outcome(FlowOutcome::Relaunched, ErrorNone, check.verdict);
                updater.log("updater: relaunch failed; the new build is installed, start it manually");
                error = ErrorInstall;
            }
        }

        updater.report(static_cast<uint32_t>(ProgressPhase::Failed), "updater.error.title", errorTextKey(error), 0, 0,
                       0);
        if (!updater.interactive)
            return outcome(FlowOutcome::Failed, error, check.verdict);
        if (!waitForChoice(updater))
            return outcome(FlowOutcome::Closed, error, check.verdict);
    }
}

int runStartupUpdater(const std::vector<std::string>& args, const StartupFlags& flags, const char* buildId,
                      const UpdaterSettings& settings, const StartupSeams& seams)
{
    if (flags.noUpdate)
        return -1;
    const auto log = seams.log ? seams.log : std::function<void(const std::string&)>(writeError);
    if (!UpdaterEnabled) {
        log("updater: this build has no start-up updater, skipping the update check");
        return -1;
    }
    if (!hasSigningKey(settings)) {
        log("updater: this build has no signing key; the update check is skipped");
        return -1;
    }
    Updater updater;
    updater.fs = seams.fs ? seams.fs : &stdFs();
    std::string running = seams.exePath.empty() ? runningExecutable() : seams.exePath;
    if (running.ends_with(DeletedMark)) {
        // Replaced since this process started: another updater installed.
        log("updater: the running executable was replaced, skipping the update check");
        return -1;
    }
    if (running.empty()) {
        log("updater: the executable's path is unknown, skipping the update check");
        return -1;
    }
    updater.exePath = installedExecutable(running, settings.exeName, *updater.fs);
    // Such a build checks nothing, so it takes no lock either.
    if (BuildId parsed; !parseBuildId(buildId ? buildId : "", parsed)) {
        log(MalformedBuildId);
        return -1;
    }

    // One updater per install: a second start goes on without downloading
    // or installing anything.
    const auto identity = fileIdentity(updater.exePath);
    InstallLock lock;
    const std::string lockPath = updater.exePath + std::string(LockSuffix);
    const int lockWait = seams.lockWaitMs >= 0 ? seams.lockWaitMs : flags.updated ? RelaunchedLockWaitMs : LockWaitMs;
    switch (lock.acquire(lockPath, lockWait)) {
    case InstallLock::Taken:
        if (fileIdentity(updater.exePath) != identity) {
            log("updater: another updater installed a build meanwhile, skipping the update check");
            return -1;
        }
        break;
    case InstallLock::Busy:
        log("updater: another updater is running for this install, skipping the update check");
        return -1;
    case InstallLock::NoLockFile:
        // Nothing can be installed where no file can be made either.
        log("updater: could not open " + lockPath + ", going on without the install lock");
        break;
    }

    std::unique_ptr<Transport> ownTransport;
    if (seams.transport) {
        updater.transport = seams.transport;
    } else {
        TransportOptions transportOptions;
        transportOptions.caPem = seams.caPem;
        ownTransport = makeHttplibTransport(transportOptions);
        updater.transport = ownTransport.get();
    }
    updater.publicKey = settings.publicKey.data();
    updater.manifestRules = { settings.exeName, settings.rootUrl() };
    updater.cachePath = seams.cachePath.empty() ? manifestCachePath(updater.exePath) : seams.cachePath;
    updater.manifestUrl = settings.manifestUrl();
    updater.embeddedBuildId = buildId ? buildId : "";
    if (args.size() > 1)
        updater.relaunchArgs.assign(args.begin() + 1, args.end());
    if (!flags.lang.empty())
        updater.relaunchArgs.push_back(std::string(LangOption) + flags.lang);
    updater.language = chooseLanguage(flags.lang);
    updater.updatedFlag = flags.updated;
    updater.lingerMs = 0;
    updater.maxCacheAge = FourteenDays;
    updater.relaunchHook = relaunchExecutable;
    updater.openUrlHook = openInShell;
    updater.logHook = log;

    bool shown = false;
    std::unique_ptr<IUpdaterUi> ui = seams.makeUi ? seams.makeUi(shown) : makeUpdaterUi(shown);
    updater.ui = ui.get();
    updater.interactive = shown;
    const FlowOutcome result = runUpdateFlow(updater);
    ui->close();

    std::string warning;
    int code = -1;
    switch (result.kind) {
    case FlowOutcome::Continue: code = -1; break;
    case FlowOutcome::Relaunched:
    case FlowOutcome::Closed: code = 0; break;
    case FlowOutcome::Required:
        code = 1;
        warning = "This version of Quennith74 can no longer be used. Connect to the internet, or download the latest "
                  "version from "
                  + settings.downloadPageUrl() + ".";
        break;
    default:
        code = 1;
        warning = result.error == ErrorReadOnly
                      ? "The Quennith74 folder is read-only, so the update could not be installed. Move the game to "
                        "a folder you can write to."
                      : "The Quennith74 update could not be installed. Check your connection and the free space on "
                        "your disk, then start the game again.";
        break;
    }
    if (!warning.empty()) {
        if (seams.warn) {
            seams.warn(Caption, warning);
        } else {
            writeError(std::string(Caption) + ": " + warning);
            FatalErrorBox::show(warning, 0, Caption, FatalErrorBox::Sign::Warning);
        }
    }
    ui.reset();
    return code;
}

} // namespace qen::updater
