#include "fakes.h"
#include "loopbackhost.h"
#include "signingkey.h"
#include "updater/installlock.h"
#include "updater/manifestcache.h"
#include "updater/sha256.h"
#include "updater/startup.h"
#include "updater/stdfs.h"
#include "waitlimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace qen::updater;
using updatertest::Answer;
using updatertest::exeEntry;
using updatertest::latestWith;

namespace {

const std::string Running = "20240315-0a1b2c3d-linux";
const std::string Newer = "20240401-11111111-linux";

TEST(UpdaterStartupOptions, OwnOptionsLeaveTheListAndTheRestKeepsItsOrder)
{
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> kept;
        bool noUpdate;
        bool updated;
        std::string lang;
    } cases[] = {
        { { "quennith", "a", "--no-update", "b", "--updated", "--lang=pl" }, { "quennith", "a", "b" }, true, true, "pl" },
        // The program path is never an option, whatever it reads.
        { { "--no-update", "--updated" }, { "--no-update" }, false, true, "" },
        // Exact, case-sensitive matches only.
        { { "q", "--update", "--no-update=1", "--NO-UPDATE", "--updatedx", "--Lang=en" },
          { "q", "--update", "--no-update=1", "--NO-UPDATE", "--updatedx", "--Lang=en" }, false, false, "" },
        // The last "--lang=" wins, an empty one included.
        { { "q", "--lang=PT", "--lang=" }, { "q" }, false, false, "" },
        { { "q", "--lang=", "--lang=PT" }, { "q" }, false, false, "PT" },
        { {}, {}, false, false, "" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        SCOPED_TRACE(testing::PrintToString(c.args));
        const StartupFlags flags = parseStartupOptions(args);
        EXPECT_EQ(args, c.kept);
        EXPECT_EQ(flags.noUpdate, c.noUpdate);
        EXPECT_EQ(flags.updated, c.updated);
        EXPECT_EQ(flags.lang, c.lang);
    }
}

// The driver over a scripted transport, an in-memory disk and a window
// stand-in whose answers the test gives.
class UpdaterFlow : public ::testing::Test
{
protected:
    static constexpr const char* Root = "https://dl.test/";
    static constexpr const char* Exe = "/game/quennith";

    UpdaterFlow()
    {
        updater.fs = &fs;
        updater.transport = &transport;
        updater.ui = &ui;
        updater.publicKey = key.publicKey();
        updater.manifestRules = { "quennith", Root };
        updater.exePath = Exe;
        updater.cachePath = "/cache/updater-cache.json";
        updater.manifestUrl = std::string(Root) + "api/v1/client/manifest?platform=linux";
        updater.embeddedBuildId = Running;
        updater.relaunchArgs = { "--updated", "x", "--lang=en" };
        updater.interactive = true;
        updater.maxCacheAge = 1209600;
        updater.sleepHook = [](int) {};
        updater.logHook = [this](const std::string& line) { lines.push_back(line); };
        updater.relaunchHook = [this](const std::string& path, const std::vector<std::string>& args) {
            relaunched.push_back(path);
            relaunchedArgs = args;
            return relaunchWorks;
        };
        updater.openUrlHook = [this](const std::string& address) { opened.push_back(address); };
        fs.files[Exe] = "old build";
    }

    std::string newerManifest(const std::string& build) const
    {
        return key.manifest(latestWith("[" + exeEntry(Root, sha256Hex(build.data(), build.size()), build.size()) + "]", Newer));
    }
    // The user's answers, one per poll while a state waits for one (the
    // download's polls get none); Cancel once they run out, so no wait hangs.
    void answers(std::vector<UiRequest> requests)
    {
        ui.next = [this, requests, at = size_t{ 0 }]() mutable {
            const bool waiting = !ui.states.empty() && (ui.states.back().phase == 4 || ui.states.back().phase == 5);
            if (!waiting)
                return 0;
            return static_cast<int32_t>(at < requests.size() ? requests[at++] : UiRequest::Cancel);
        };
    }
    // The states shown, a download's progress reports as one.
    std::vector<std::string> statuses() const
    {
        std::vector<std::string> out;
        for (const ProgressState& state : ui.states) {
            const std::string line = std::to_string(state.phase) + " " + state.status
                                     + (state.detail.empty() ? "" : " " + state.detail);
            if (out.empty() || out.back() != line)
                out.push_back(line);
        }
        return out;
    }

    updatertest::SigningKey key;
    updatertest::MemFs fs;
    updatertest::ScriptedTransport transport;
    updatertest::ScriptedUi ui;
    Updater updater;
    std::vector<std::string> lines;
    std::vector<std::string> relaunched;
    std::vector<std::string> relaunchedArgs;
    std::vector<std::string> opened;
    bool relaunchWorks{ true };
};

TEST_F(UpdaterFlow, ANewerBuildIsDownloadedInstalledAndStarted)
{
    transport.answers = { { 200, newerManifest("new build") }, { 200, "new build" } };
    const FlowOutcome outcome = runUpdateFlow(updater);
    EXPECT_EQ(outcome.kind, FlowOutcome::Relaunched);
    EXPECT_EQ(outcome.verdict, static_cast<int32_t>(Verdict::NewerWithExe));
    EXPECT_EQ(fs.files[Exe], "new build");
    EXPECT_EQ(relaunched, std::vector<std::string>{ Exe });
    EXPECT_EQ(relaunchedArgs, (std::vector<std::string>{ "x", "--lang=en", "--updated" }));
    ASSERT_GE(ui.states.size(), 3u);
    EXPECT_EQ(ui.states.front().status, "updater.checking");
    EXPECT_EQ(ui.states[1].status, "updater.downloading");
    EXPECT_EQ(ui.states[1].total, 9u);
    EXPECT_EQ(ui.states.back().status, "updater.installing");
}

TEST_F(UpdaterFlow, AnswersInTheErrorAndRequiredStates)
{
    const struct
    {
        const char* name;
        std::vector<Answer> transport;
        std::vector<UiRequest> user;
        bool relaunchWorks;
        int32_t kind;
        std::vector<std::string> states;
    } cases[] = {
        { "corrupt twice, then Retry fetches the manifest again",
          { { 200, newerManifest("new build") }, { 200, "bad build" }, { 200, "bad build" },
            { 200, newerManifest("new build") }, { 200, "new build" } },
          { UiRequest::Play, UiRequest::OpenSite, UiRequest::Retry },
          true,
          FlowOutcome::Relaunched,
          { "0 updater.checking", "1 updater.downloading", "4 updater.error.title updater.error.corrupt",
            "0 updater.checking", "1 updater.downloading", "2 updater.installing" } },
        { "relaunch fails after a good install",
          { { 200, newerManifest("new build") }, { 200, "new build" } },
          { UiRequest::Cancel },
          false,
          FlowOutcome::Closed,
          { "0 updater.checking", "1 updater.downloading", "2 updater.installing",
            "4 updater.error.title updater.error.install" } },
        { "required, Retry checks again, Cancel closes",
          { { 0, "", "offline" }, { 0, "", "offline" } },
          { UiRequest::Retry, UiRequest::Cancel },
          true,
          FlowOutcome::Closed,
          { "0 updater.checking", "5 updater.required.title updater.required.body", "0 updater.checking",
            "5 updater.required.title updater.required.body" } },
        { "an older build on the host: no ready state, the program starts",
          { { 200, key.manifest(latestWith("[]", "20240301-22222222-linux")) } },
          {},
          true,
          FlowOutcome::Continue,
          { "0 updater.checking" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.states.clear();
        fs.files = { { Exe, "old build" } };
        opened.clear();
        transport.answers.assign(c.transport.begin(), c.transport.end());
        answers(c.user);
        relaunchWorks = c.relaunchWorks;
        const FlowOutcome outcome = runUpdateFlow(updater);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(statuses(), c.states);
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "updater: relaunch failed; the new build is installed, start it manually"),
              lines.end());
}

TEST_F(UpdaterFlow, TheSiteButtonOpensTheDownloadPageAndTheWaitGoesOn)
{
    transport.answers = { { 0, "", "offline" } };
    answers({ UiRequest::OpenSite, UiRequest::None, UiRequest::Play, UiRequest::OpenSite, UiRequest::Cancel });
    EXPECT_EQ(runUpdateFlow(updater).kind, FlowOutcome::Closed);
    EXPECT_EQ(opened, (std::vector<std::string>{ "https://dl.test/download", "https://dl.test/download" }));
}

TEST_F(UpdaterFlow, CancelWhileTheManifestIsFetchedShowsNoSecondState)
{
    Answer manifest{ 200, key.manifest(latestWith("[]", Running)) };
    manifest.during = [this] { ui.pending = static_cast<int32_t>(UiRequest::Cancel); };
    transport.answers = { manifest };
    EXPECT_EQ(runUpdateFlow(updater).kind, FlowOutcome::Closed);
    EXPECT_EQ(statuses(), std::vector<std::string>{ "0 updater.checking" });
}

TEST_F(UpdaterFlow, WithoutAWindowNothingWaitsForAnAnswer)
{
    updater.interactive = false;
    ui.next = [] { return static_cast<int32_t>(UiRequest::Retry); };  // never asked
    transport.answers = { { 0, "", "offline" } };
    EXPECT_EQ(runUpdateFlow(updater).kind, FlowOutcome::Required);

    transport.answers = { { 200, newerManifest("new build") }, { 404, "" } };
    const FlowOutcome failed = runUpdateFlow(updater);
    EXPECT_EQ(failed.kind, FlowOutcome::Failed);
    EXPECT_EQ(failed.error, ErrorHttp);
    EXPECT_EQ(transport.answers.size(), 0u);
}

// The run killed (or the power cut) before each change it makes to the
// disk in turn: whatever it had done, a whole build is under the
// executable's name, and the next run completes the update.
TEST_F(UpdaterFlow, AKillAtAnyStepLeavesABuildUnderTheExecutablesName)
{
    struct Killed
    {
    };
    struct KillingFs : updatertest::MemFs
    {
        int killAt{ -1 };
        int steps{ 0 };
        void step()
        {
            if (steps++ == killAt)
                throw Killed{};
        }
        int32_t writeFileAtomic(const std::string& path, const std::string& content) override
        {
            step();
            return MemFs::writeFileAtomic(path, content);
        }
        std::unique_ptr<FileWriter> openWriter(const std::string& path, bool append, int32_t& errorClass) override
        {
            step();
            return MemFs::openWriter(path, append, errorClass);
        }
        int32_t rename(const std::string& from, const std::string& to) override
        {
            step();
            return MemFs::rename(from, to);
        }
        int32_t link(const std::string& from, const std::string& to) override
        {
            step();
            return MemFs::link(from, to);
        }
        int32_t remove(const std::string& path) override
        {
            step();
            return MemFs::remove(path);
        }
    } disk;
    updater.fs = &disk;
    const std::string exe = Exe;
    int kills = 0;
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE("killed before step " + std::to_string(killAt));
        disk.files = { { exe, "old build" }, { exe + ".old", "the build before" } };
        disk.killAt = killAt;
        disk.steps = 0;
        transport.answers = { { 200, newerManifest("new build") }, { 200, "new build" } };
        bool killed = false;
        try {
            runUpdateFlow(updater);
        } catch (const Killed&) {
            killed = true;
        }
        if (!killed)
            break;
        ++kills;
        ASSERT_EQ(disk.files.count(exe), 1u);
        EXPECT_TRUE(disk.files[exe] == "old build" || disk.files[exe] == "new build") << disk.files[exe];

        // The next start.
        disk.killAt = -1;
        transport.answers = { { 200, newerManifest("new build") }, { 200, "new build" } };
        EXPECT_EQ(runUpdateFlow(updater).kind, FlowOutcome::Relaunched);
        EXPECT_EQ(disk.files[exe], "new build");
        EXPECT_EQ(disk.files.count(exe + ".new"), 0u);
    }
    // The backup's removal, the cache, the staging file, and the install's
    // removal, link and rename.
    EXPECT_GE(kills, 6);
}

// An install cut short by an older build left nothing under the name: the
// next start puts a build back before anything else, the staged one only
// when the trusted manifest names its bytes.
TEST_F(UpdaterFlow, AMissingExecutableIsPutBackFromTheStagedBuildOrTheBackup)
{
    const std::string exe = Exe;
    const std::string staging = exe + ".new";
    const std::string backup = exe + ".old";
    const std::string cachePath = updater.cachePath;
    ManifestCache cached;
    cached.fetchedAt = 1;
    cached.maxSeen = Newer;
    cached.body = newerManifest("new build");
    cached.valid = true;
    const std::string cache = serializeManifestCache(cached);
    const std::string putNew = "updater: no executable at " + exe + ", the verified new build was put in place";
    const std::string putOld = "updater: no executable at " + exe + ", the previous build was put back";
    const std::string nothing = "updater: no executable at " + exe + " and no build to put there";
    using Files = std::map<std::string, std::string>;
    const struct
    {
        const char* name;
        Files before;
        bool cache;
        Files after;
        std::string line;
    } cases[] = {
        { "the verified new build", { { staging, "new build" }, { backup, "old build" } }, true,
          { { exe, "new build" } }, putNew },
        { "a truncated staged build", { { staging, "new bui" }, { backup, "old build" } }, true,
          { { exe, "old build" }, { staging, "new bui" } }, putOld },
        { "a staged build of another build", { { staging, "new buil!" }, { backup, "old build" } }, true,
          { { exe, "old build" }, { staging, "new buil!" } }, putOld },
        { "nothing vouches for the staged build", { { staging, "new build" }, { backup, "old build" } }, false,
          { { exe, "old build" }, { staging, "new build" } }, putOld },
        { "only an unverified staged build", { { staging, "new bui" } }, true, { { staging, "new bui" } }, nothing },
        { "an empty backup", { { staging, "new bui" }, { backup, "" } }, true,
          { { staging, "new bui" }, { backup, "" } }, nothing },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs.files = c.before;
        if (c.cache)
            fs.files[cachePath] = cache;
        lines.clear();
        ui.states.clear();
        answers({});
        transport.answers.clear();  // offline: the check changes nothing on disk
        runUpdateFlow(updater);
        Files after = fs.files;
        after.erase(cachePath);
        EXPECT_EQ(after, c.after);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.line);
    }
}

// The whole run as the entry function makes it, without a display, against
// a loopback download host, on the real disk in a folder of the test's own.
class UpdaterRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* display = std::getenv("DISPLAY"))
            m_display = display;
        ::unsetenv("DISPLAY");
        m_root = std::filesystem::temp_directory_path() / ("qen-updater-run-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "game");
        m_exe = (m_root / "game" / "quennith").string();
        std::ofstream(m_exe, std::ios::binary) << "old build";
        m_record = (m_root / "record").string();
        ::setenv("QEN_RELAUNCH_RECORD", m_record.c_str(), 1);
        std::ifstream helper(QEN_RELAUNCH_HELPER, std::ios::binary);
        std::stringstream bytes;
        bytes << helper.rdbuf();
        m_newBuild = bytes.str();
    }
    void TearDown() override
    {
        ::unsetenv("QEN_RELAUNCH_RECORD");
        if (!m_display.empty())
            ::setenv("DISPLAY", m_display.c_str(), 1);
        std::filesystem::remove_all(m_root);
    }

    // The host serves the manifest that the function makes from its root
    // address (none when there is no function) and the new build.
    void serve(std::function<std::string(const std::string&)> manifest)
    {
        m_host = std::make_unique<updatertest::LoopbackHost>([this, manifest](httplib::Server& server) {
            if (manifest) {
                server.Get("/api/v1/client/manifest", [this, manifest](const httplib::Request&, httplib::Response& response) {
                    response.set_content(manifest(m_host->root()), "application/json");
                });
            }
            server.Get("/builds/quennith", [this](const httplib::Request&, httplib::Response& response) {
                response.set_content(m_newBuild, "application/octet-stream");
            });
        });
        m_settings.host = "127.0.0.1:" + std::to_string(m_host->port());
        m_settings.exeName = "quennith";
        std::copy(m_key.publicKey(), m_key.publicKey() + 32, m_settings.publicKey.begin());
    }
    // A host of the test's own: the settings name it, and m_manifest is
    // the newer build's manifest for its routes to serve.
    void offerNewerOn(const updatertest::LoopbackHost& host)
    {
        m_settings.host = "127.0.0.1:" + std::to_string(host.port());
        m_settings.exeName = "quennith";
        std::copy(m_key.publicKey(), m_key.publicKey() + 32, m_settings.publicKey.begin());
        const std::string entry = exeEntry(host.root(), sha256Hex(m_newBuild.data(), m_newBuild.size()), m_newBuild.size());
        m_manifest = m_key.manifest(latestWith("[" + entry + "]", Newer));
    }
    void serveRunning()
    {
        serve([this](const std::string&) { return m_key.manifest(latestWith("[]", Running)); });
    }
    void serveNewer()
    {
        serve([this](const std::string& root) {
            const std::string entry = exeEntry(root, sha256Hex(m_newBuild.data(), m_newBuild.size()), m_newBuild.size());
            return m_key.manifest(latestWith("[" + entry + "]", Newer));
        });
    }

    int run(std::vector<std::string> args, const std::string& buildId = Running, Fs* fs = nullptr, int lockWaitMs = -1)
    {
        StartupFlags flags = parseStartupOptions(args);
        StartupSeams seams;
        seams.fs = fs;
        seams.lockWaitMs = lockWaitMs;
        seams.caPem = m_host ? m_host->caPem() : "";
        seams.exePath = m_running.empty() ? m_exe : m_running;
        seams.cachePath = (m_root / "cache" / "updater-cache.json").string();
        testing::internal::CaptureStderr();
        const int result = runStartupUpdater(args, flags, buildId.c_str(), m_settings, seams);
        m_stderr = testing::internal::GetCapturedStderr();
        return result;
    }

    std::string exeContent() const
    {
        std::ifstream in(m_exe, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> recordedArgs() const
    {
        const auto limit = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(10));
        while (std::chrono::steady_clock::now() < limit) {
            std::ifstream in(m_record, std::ios::binary);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                std::vector<std::string> parts;
                std::string part;
                for (const char c : text.str()) {
                    if (c == '\0') {
                        parts.push_back(part);
                        part.clear();
                    } else {
                        part += c;
                    }
                }
                // The helper's folder and descriptors come first.
                return parts.size() > 2 ? std::vector<std::string>(parts.begin() + 2, parts.end()) : parts;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    updatertest::SigningKey m_key;
    std::unique_ptr<updatertest::LoopbackHost> m_host;
    UpdaterSettings m_settings;
    std::filesystem::path m_root;
    std::string m_exe;
    std::string m_record;
    std::string m_newBuild;
    std::string m_stderr;
    std::string m_display;
    std::string m_manifest;
    std::string m_running;  // the path the program was started from, when not the executable's
};

TEST_F(UpdaterRun, UpToDateGoesOnStarting)
{
    serveRunning();
    EXPECT_EQ(run({ "quennith" }), -1);
    EXPECT_EQ(exeContent(), "old build");
    EXPECT_NE(m_stderr.find("updater: "), std::string::npos) << m_stderr;
    EXPECT_EQ(m_stderr.find("Quennith74:"), std::string::npos) << m_stderr;
}

TEST_F(UpdaterRun, ANewerBuildIsInstalledAndRelaunchedWithTheArguments)
{
    serveNewer();
    EXPECT_EQ(run({ "quennith", "--user-dir=/u", "--lang=PT" }), 0) << m_stderr;
    EXPECT_TRUE(exeContent() == m_newBuild) << "the executable is not the new build";
    EXPECT_EQ(recordedArgs(), (std::vector<std::string>{ "--user-dir=/u", "--lang=PT", "--updated" }));
    EXPECT_TRUE(std::filesystem::exists(m_exe + ".old"));
}

TEST_F(UpdaterRun, RefusalsEndWithTheirWarning)
{
    const std::string outdated = "Quennith74: This version of Quennith74 can no longer be used. Connect to the internet, "
                                 "or download the latest version from https://127.0.0.1:";
    // No manifest and no cache: this build may not start.
    serve(nullptr);
    EXPECT_EQ(run({ "quennith" }), 1);
    EXPECT_NE(m_stderr.find(outdated), std::string::npos) << m_stderr;
    EXPECT_NE(m_stderr.find("/download.\n"), std::string::npos) << m_stderr;
    EXPECT_EQ(exeContent(), "old build");

    // The executable's folder refuses writing.
    struct ReadOnlyFs : StdFs
    {
        int32_t probeWritable(const std::string&) override { return FsAccessDenied; }
    } readOnly;
    serveNewer();
    EXPECT_EQ(run({ "quennith" }, Running, &readOnly), 1);
    EXPECT_NE(m_stderr.find("Quennith74: The Quennith74 folder is read-only, so the update could not be installed. "
                            "Move the game to a folder you can write to."),
              std::string::npos)
        << m_stderr;
    EXPECT_EQ(exeContent(), "old build");
}

TEST_F(UpdaterRun, SkippedRunsTouchNothing)
{
    serveRunning();
    const std::vector<std::string> before = files();
    EXPECT_EQ(run({ "quennith", "--lang=en", "--no-update" }), -1);
    EXPECT_TRUE(m_host->seen().empty());
    EXPECT_EQ(files(), before);
    EXPECT_EQ(m_stderr, "");

    EXPECT_EQ(run({ "quennith" }, "2024-03-15-x"), -1);
    EXPECT_EQ(m_stderr, "updater: embedded build id is malformed, skipping the update check\n");
    EXPECT_TRUE(m_host->seen().empty());
    EXPECT_EQ(files(), before);
}

// The progress window as the run sees it, its answers given from another
// thread as the window's own are; the record outlives the run's UI object.
struct UiRecord
{
    std::mutex mutex;
    std::vector<ProgressState> states;
    std::atomic<bool> cancel{ false };

    size_t count()
    {
        std::lock_guard lock(mutex);
        return states.size();
    }
};

struct RecordingUi final : IUpdaterUi
{
    explicit RecordingUi(UiRecord& record) : record(record) {}
    void update(const ProgressState& state) override
    {
        std::lock_guard lock(record.mutex);
        record.states.push_back(state);
    }
    int32_t takeCancelRequest() override
    {
        return record.cancel.exchange(false) ? static_cast<int32_t>(UiRequest::Cancel) : 0;
    }
    void close() override {}
    UiRecord& record;
};

// Fails the test on any use: a run that must not reach the network.
struct NoTransport final : Transport
{
    HttpResult get(const std::string& url, uint64_t, Sink&) override
    {
        ADD_FAILURE() << "a request for " << url;
        return {};
    }
};

// Fails the test on any use: a run that must not touch the disk.
struct NoDisk final : Fs
{
    int64_t fileSize(const std::string& path) override { return touched(path), -1; }
    bool readFile(const std::string& path, std::string&, uint64_t) override { return touched(path), false; }
    int32_t writeFileAtomic(const std::string& path, const std::string&) override { return touched(path), FsOther; }
    std::unique_ptr<FileWriter> openWriter(const std::string& path, bool, int32_t& errorClass) override
    {
        touched(path);
        errorClass = FsOther;
        return nullptr;
    }
    int32_t rename(const std::string& from, const std::string&) override { return touched(from), FsOther; }
    int32_t link(const std::string& from, const std::string&) override { return touched(from), FsOther; }
    int32_t remove(const std::string& path) override { return touched(path), FsOther; }
    bool sha256File(const std::string& path, std::string&) override { return touched(path), false; }
    int32_t probeWritable(const std::string& folder) override { return touched(folder), FsOther; }
    static void touched(const std::string& path) { ADD_FAILURE() << "the disk was touched at " << path; }
};

TEST_F(UpdaterRun, ABuildWithoutASigningKeyStartsAtOnce)
{
    const std::vector<std::string> before = files();
    UpdaterSettings placeholder;  // the all-zero key of a build made from this repository
    placeholder.host = "127.0.0.1:1";
    placeholder.exeName = "quennith";
    NoTransport transport;
    NoDisk disk;
    std::vector<std::string> lines;
    StartupSeams seams;
    seams.fs = &disk;
    seams.transport = &transport;
    seams.exePath = m_exe;
    seams.cachePath = (m_root / "cache" / "updater-cache.json").string();
    seams.log = [&lines](const std::string& line) { lines.push_back(line); };
    seams.makeUi = [](bool& shown) {
        ADD_FAILURE() << "a window was made";
        shown = false;
        return makeNullUi();
    };
    seams.warn = [](const std::string&, const std::string& text) { ADD_FAILURE() << "a warning: " << text; };
    for (const std::vector<std::string>& args : { std::vector<std::string>{ "quennith" },
                                                  std::vector<std::string>{ "quennith", "--help", "--updated" } }) {
        std::vector<std::string> list = args;
        const StartupFlags flags = parseStartupOptions(list);
        EXPECT_EQ(runStartupUpdater(list, flags, Running.c_str(), placeholder, seams), -1);
    }
    EXPECT_EQ(lines, std::vector<std::string>(2, "updater: this build has no signing key; the update check is skipped"));
    EXPECT_EQ(files(), before);
}

// A cancel while the host keeps silent, before the manifest's headers or
// in the middle of the new build: the run ends with 0 at once, and the
// window is shown nothing after the cancel. The partial build stays for
// the next start to resume.
TEST_F(UpdaterRun, CancelWhileTheHostKeepsSilentEndsTheRunAtOnce)
{
    for (const bool duringDownload : { false, true }) {
        SCOPED_TRACE(duringDownload ? "stalled build" : "hung manifest");
        updatertest::Holdback holdback;
        updatertest::LoopbackHost host([&](httplib::Server& server) {
            server.Get("/api/v1/client/manifest", [&, duringDownload](const httplib::Request&, httplib::Response& response) {
                if (!duringDownload)
                    holdback.hold();
                response.set_content(m_manifest, "application/json");
            });
            server.Get("/builds/quennith", [&](const httplib::Request&, httplib::Response& response) {
                response.set_content_provider(m_newBuild.size(), "application/octet-stream",
                                              [&](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset > 0) {
                                                      holdback.hold();
                                                      return false;
                                                  }
                                                  sink.write(m_newBuild.data(), 1000);
                                                  return true;
                                              });
            });
        });
        updatertest::ReleaseAtEnd release{ holdback };
        offerNewerOn(host);

        UiRecord record;
        StartupSeams seams;
        seams.caPem = host.caPem();
        seams.exePath = m_exe;
        seams.cachePath = (m_root / "cache" / "updater-cache.json").string();
        seams.log = [](const std::string&) {};
        seams.warn = [](const std::string&, const std::string& text) { ADD_FAILURE() << "a warning: " << text; };
        seams.makeUi = [&record](bool& shown) {
            shown = true;
            return std::unique_ptr<IUpdaterUi>(std::make_unique<RecordingUi>(record));
        };
        std::chrono::steady_clock::time_point cancelledAt;
        size_t shownAtCancel = 0;
        std::thread user([&] {
            ASSERT_TRUE(holdback.waitArrived());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            shownAtCancel = record.count();
            cancelledAt = std::chrono::steady_clock::now();
            record.cancel = true;
        });
        std::vector<std::string> args{ "quennith" };
        const int result = runStartupUpdater(args, parseStartupOptions(args), Running.c_str(), m_settings, seams);
        const auto returnedAt = std::chrono::steady_clock::now();
        user.join();
        EXPECT_EQ(result, 0);
        EXPECT_LT(returnedAt - cancelledAt, testwait::scaled(std::chrono::milliseconds(1000)));
        EXPECT_EQ(record.count(), shownAtCancel);
        ASSERT_FALSE(record.states.empty());
        EXPECT_EQ(record.states.back().status, duringDownload ? "updater.downloading" : "updater.checking");
        EXPECT_EQ(exeContent(), "old build");
        if (duringDownload) {
            EXPECT_EQ(std::filesystem::file_size(m_exe + ".new"), 1000u);
        }
        std::filesystem::remove(m_exe + ".new");
    }
}

// A double click: two starts of one install at once. The one that holds
// the install's lock downloads, installs and relaunches; the other starts
// the engine without a request, a download or a warning.
TEST_F(UpdaterRun, TwoStartsAtOnceUpdateOnce)
{
    updatertest::Holdback holdback;
    std::atomic<int> manifests{ 0 };
    std::atomic<int> builds{ 0 };
    updatertest::LoopbackHost host([&](httplib::Server& server) {
        server.Get("/api/v1/client/manifest", [&](const httplib::Request&, httplib::Response& response) {
            ++manifests;
            holdback.hold();
            response.set_content(m_manifest, "application/json");
        });
        server.Get("/builds/quennith", [&](const httplib::Request&, httplib::Response& response) {
            ++builds;
            response.set_content(m_newBuild, "application/octet-stream");
        });
    });
    updatertest::ReleaseAtEnd release{ holdback };
    offerNewerOn(host);

    struct Start
    {
        std::vector<std::string> lines;
        std::vector<std::string> warnings;
        int result{ -2 };
    } first, second;
    const auto start = [&](Start& into) {
        StartupSeams seams;
        seams.caPem = host.caPem();
        seams.exePath = m_exe;
        seams.cachePath = (m_root / "cache" / "updater-cache.json").string();
        seams.log = [&into](const std::string& line) { into.lines.push_back(line); };
        seams.warn = [&into](const std::string&, const std::string& text) { into.warnings.push_back(text); };
        std::vector<std::string> args{ "quennith" };
        into.result = runStartupUpdater(args, parseStartupOptions(args), Running.c_str(), m_settings, seams);
    };
    std::thread one([&] { start(first); });
    ASSERT_TRUE(holdback.waitArrived());
    start(second);
    holdback.released = true;
    one.join();

    EXPECT_EQ(second.result, -1);
    EXPECT_EQ(second.lines, std::vector<std::string>{ "updater: another updater is running for this install, skipping the update check" });
    EXPECT_TRUE(second.warnings.empty());
    EXPECT_EQ(first.result, 0);
    EXPECT_TRUE(first.warnings.empty());
    EXPECT_EQ(manifests, 1);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(exeContent() == m_newBuild) << "the executable is not the new build";
    EXPECT_EQ(recordedArgs(), std::vector<std::string>{ "--updated" });
}

// The lock dies with its process: a lock file that a killed updater left
// behind blocks no later start.
TEST_F(UpdaterRun, TheLockOfAKilledUpdaterBlocksNothing)
{
    const std::string path = m_exe + ".lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstallLock held;
        const char taken = held.acquire(path, 0) == InstallLock::Taken ? 'y' : 'n';
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(taken, 'y');
    InstallLock mine;
    EXPECT_EQ(mine.acquire(path, 50), InstallLock::Busy);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(mine.acquire(path, 0), InstallLock::Taken);
    // A start meanwhile goes on as usual.
    mine.release();
    serveRunning();
    EXPECT_EQ(run({ "quennith" }), -1);
    EXPECT_NE(m_stderr.find("updater: up-to-date"), std::string::npos) << m_stderr;
}

// Started by hand from the backup while the executable's name is empty:
// the install of that name is repaired first, and a truncated staged build
// is not taken for the executable.
TEST_F(UpdaterRun, StartedFromTheBackupItRepairsTheInstall)
{
    std::filesystem::rename(m_exe, m_exe + ".old");
    std::ofstream(m_exe + ".new", std::ios::binary) << "new bu";
    m_running = m_exe + ".old";
    serveRunning();
    EXPECT_EQ(run({ "quennith.old" }), -1) << m_stderr;
    EXPECT_EQ(exeContent(), "old build");
    EXPECT_FALSE(std::filesystem::exists(m_exe + ".old"));
    EXPECT_EQ(std::filesystem::file_size(m_exe + ".new"), 6u);
    EXPECT_NE(m_stderr.find("updater: no executable at " + m_exe + ", the previous build was put back"),
              std::string::npos)
        << m_stderr;
}

// Another updater installed a build while this start waited for the lock:
// this one, still the previous build, installs nothing over it.
TEST_F(UpdaterRun, ABuildInstalledWhileTheLockWasAwaitedIsLeftAlone)
{
    serveNewer();
    InstallLock other;
    ASSERT_EQ(other.acquire(m_exe + ".lock", 0), InstallLock::Taken);
    std::thread waiting([&] { EXPECT_EQ(run({ "quennith" }, Running, nullptr, 20000), -1); });
    std::this_thread::sleep_for(testwait::scaled(std::chrono::milliseconds(200)));
    std::ofstream(m_exe + ".new", std::ios::binary) << "installed meanwhile";
    std::filesystem::rename(m_exe + ".new", m_exe);
    other.release();
    waiting.join();
    EXPECT_EQ(exeContent(), "installed meanwhile");
    EXPECT_TRUE(m_host->seen().empty());
    EXPECT_NE(m_stderr.find("updater: another updater installed a build meanwhile, skipping the update check"),
              std::string::npos)
        << m_stderr;
}

} // namespace
