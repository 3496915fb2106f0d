#include "fakes.h"
#include "loopbackhost.h"
#include "signingkey.h"
#include "updater/sha256.h"
#include "updater/startup.h"
#include "updater/stdfs.h"
#include "waitlimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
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

    int run(std::vector<std::string> args, const std::string& buildId = Running, Fs* fs = nullptr)
    {
        StartupFlags flags = parseStartupOptions(args);
        StartupSeams seams;
        seams.fs = fs;
        seams.caPem = m_host ? m_host->caPem() : "";
        seams.exePath = m_exe;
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

} // namespace
