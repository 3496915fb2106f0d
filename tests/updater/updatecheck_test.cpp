#include "fakes.h"
#include "signingkey.h"
#include "updater/manifestcache.h"
#include "updater/updatecheck.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <optional>

using namespace qen::updater;
using updatertest::Answer;
using updatertest::latestWith;

namespace {

const std::string Root = "https://dl.test/";
const std::string Running = "20240315-0a1b2c3d-linux";
const std::string CachePath = "/cache/Quennith74/updater-cache.json";
constexpr int64_t Now = 1700000000;
constexpr int64_t FourteenDays = 1209600;

struct Cached
{
    std::string buildId;
    int64_t fetchedAt;
    std::string maxSeen;
};

class UpdaterCheck : public ::testing::Test
{
protected:
    UpdaterCheck()
    {
        updater.fs = &fs;
        updater.transport = &transport;
        updater.ui = &ui;
        updater.publicKey = key.publicKey();
        updater.manifestRules = { "quennith", Root };
        updater.cachePath = CachePath;
        updater.manifestUrl = Root + "api/v1/client/manifest?platform=linux";
        updater.maxCacheAge = FourteenDays;
        updater.nowSecondsHook = [this] { return now; };
        updater.logHook = [this](const std::string& line) { lines.push_back(line); };
        EXPECT_TRUE(parseBuildId(Running, running));
    }

    std::string manifestOf(const std::string& buildId, bool withExe = true)
    {
        const std::string files = withExe ? "[" + updatertest::exeEntry(Root, std::string(64, 'a'), 100) + "]" : "[]";
        return key.manifest(latestWith(files, buildId));
    }
    void cache(const Cached& cached)
    {
        ManifestCache record;
        record.fetchedAt = cached.fetchedAt;
        record.maxSeen = cached.maxSeen;
        record.body = manifestOf(cached.buildId);
        fs.files[CachePath] = serializeManifestCache(record);
    }
    CheckResult run() { return checkForUpdate(updater, running); }

    updatertest::SigningKey key;
    updatertest::MemFs fs;
    updatertest::ScriptedTransport transport;
    updatertest::ScriptedUi ui;
    Updater updater;
    BuildId running;
    int64_t now{ Now };
    std::vector<std::string> lines;
};

TEST_F(UpdaterCheck, EveryVerdict)
{
    const std::string newer = "20240401-11111111-linux";
    const std::string older = "20240301-22222222-linux";
    const std::string sameDay = "20240315-33333333-linux";
    const Answer offline{ 0, "", "request 2" };
    const struct
    {
        const char* name;
        std::optional<std::string> manifest;  // none: the fetch fails
        std::optional<Cached> cached;
        bool updated;
        bool withExe;
        Verdict verdict;
        CheckAction action;
        std::vector<std::string> log;
    } cases[] = {
        { "same build", Running, std::nullopt, false, true, Verdict::UpToDate, CheckAction::Continue, { "updater: up-to-date" } },
        { "same day, other commit", sameDay, std::nullopt, false, true, Verdict::NewerWithExe, CheckAction::Update,
          { "updater: newer build with exe" } },
        { "newer without exe", newer, std::nullopt, false, false, Verdict::NewerWithoutExe, CheckAction::Continue,
          { "updater: newer build has no exe entry" } },
        { "started updated", newer, std::nullopt, true, true, Verdict::StartedUpdated, CheckAction::Continue,
          { "updater: started with --updated" } },
        { "windows manifest", "20240401-11111111-windows", Cached{ Running, Now - 10, Running }, false, true,
          Verdict::OfflineThisBuild, CheckAction::Continue,
          { "updater: manifest is for another platform, treat as offline", "updater: offline, cached manifest names this build" } },
        { "older than this build", older, Cached{ Running, Now - 10, newer }, false, true, Verdict::OlderThanThisBuild,
          CheckAction::Continue, { "updater: manifest older than this build (ignored)" } },
        { "older than seen", sameDay, Cached{ Running, Now - 10, newer }, false, true, Verdict::OlderThanSeen,
          CheckAction::Continue, { "updater: manifest older than the newest seen (ignored)" } },
        { "offline, this build", std::nullopt, Cached{ Running, Now - 10, Running }, false, true, Verdict::OfflineThisBuild,
          CheckAction::Continue, { "updater: manifest fetch failed (status 0, request 2)", "updater: offline, cached manifest names this build" } },
        { "offline, no cache", std::nullopt, std::nullopt, false, true, Verdict::OfflineNoCache, CheckAction::Required,
          { "updater: manifest fetch failed (status 0, request 2)", "updater: offline, no usable cached manifest" } },
        { "offline, too old", std::nullopt, Cached{ Running, Now - FourteenDays - 1, Running }, false, true,
          Verdict::OfflineCacheTooOld, CheckAction::Required,
          { "updater: manifest fetch failed (status 0, request 2)", "updater: offline, cached manifest older than 14 days" } },
        { "offline, other build", std::nullopt, Cached{ sameDay, Now - 10, sameDay }, false, true, Verdict::OfflineOtherBuild,
          CheckAction::Required,
          { "updater: manifest fetch failed (status 0, request 2)", "updater: offline, cached manifest names another build" } },
        { "offline, newer seen", std::nullopt, Cached{ Running, Now - 10, newer }, false, true, Verdict::OfflineNewerSeen,
          CheckAction::Required, { "updater: manifest fetch failed (status 0, request 2)", "updater: offline, a newer build was seen" } },
    };
    for (const auto& c : cases) {
        fs.files.clear();
        fs.writes = 0;
        lines.clear();
        updater.updatedFlag = c.updated;
        if (c.cached)
            cache(*c.cached);
        const std::string before = fs.files.count(CachePath) ? fs.files[CachePath] : "";
        std::string body;
        if (c.manifest) {
            body = manifestOf(*c.manifest, c.withExe);
            transport.answers.push_back({ 200, body });
        } else {
            transport.answers.push_back(offline);
        }
        const CheckResult result = run();
        EXPECT_EQ(result.verdict, c.verdict) << c.name;
        EXPECT_EQ(result.action, c.action) << c.name;
        EXPECT_FALSE(result.cancelled) << c.name;
        EXPECT_EQ(lines, c.log) << c.name;
        const bool online = static_cast<int32_t>(c.verdict) <= 6;
        EXPECT_EQ(result.buildId, online ? *c.manifest : "") << c.name;
        EXPECT_EQ(result.exeIndex, online && c.withExe ? 0 : -1) << c.name;
        if (static_cast<int32_t>(c.verdict) <= 3) {
            ManifestCache written;
            ASSERT_TRUE(parseManifestCache(fs.files[CachePath].data(), fs.files[CachePath].size(), written)) << c.name;
            EXPECT_EQ(written.fetchedAt, Now) << c.name;
            EXPECT_EQ(written.maxSeen, *c.manifest) << c.name;
            EXPECT_EQ(written.body, body) << c.name;
        } else {
            EXPECT_EQ(fs.writes, 0) << c.name;
            EXPECT_EQ(fs.files.count(CachePath) ? fs.files[CachePath] : "", before) << c.name;
        }
    }
}

TEST_F(UpdaterCheck, OfflineAgeAndBody)
{
    const struct
    {
        const char* name;
        int64_t fetchedAt;
        int64_t now;
        bool altered;
        Verdict verdict;
    } cases[] = {
        { "exactly 14 days", Now - FourteenDays, Now, false, Verdict::OfflineThisBuild },
        { "one second more", Now - FourteenDays - 1, Now, false, Verdict::OfflineCacheTooOld },
        { "clock before the fetch", Now, Now - 1, false, Verdict::OfflineCacheTooOld },
        { "far future fetch", INT64_MAX, -5, false, Verdict::OfflineCacheTooOld },
        { "altered body", Now, Now, true, Verdict::OfflineNoCache },
    };
    for (const auto& c : cases) {
        ManifestCache record;
        record.fetchedAt = c.fetchedAt;
        record.maxSeen = Running;
        record.body = manifestOf(Running);
        if (c.altered)
            record.body.replace(record.body.find("1.2"), 3, "1.3");
        fs.files[CachePath] = serializeManifestCache(record);
        now = c.now;
        transport.answers.push_back({ 404, "gone" });
        EXPECT_EQ(run().verdict, c.verdict) << c.name;
    }
}

TEST_F(UpdaterCheck, FetchFailuresAndTheCacheFile)
{
    // A status without an error text has no ", " part.
    transport.answers.push_back({ 404, "gone" });
    run();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "updater: manifest fetch failed (status 404)");

    lines.clear();
    transport.answers.push_back({ 200, "{\"latest\":" });
    run();
    EXPECT_EQ(lines[0], "updater: manifest rejected: unexpected end at byte 10");

    // A body over 66,560 bytes is refused on the way in.
    lines.clear();
    transport.answers.push_back({ 200, std::string(66561, ' ') });
    run();
    EXPECT_EQ(lines[0], "updater: manifest fetch failed (status 200)");

    lines.clear();
    fs.files[CachePath] = "{\"v\":1}";
    transport.answers.push_back({ 0, "", "request 5" });
    EXPECT_EQ(run().verdict, Verdict::OfflineNoCache);
    EXPECT_EQ(lines, (std::vector<std::string>{ "updater: cache unreadable, ignoring it",
                                                 "updater: manifest fetch failed (status 0, request 5)",
                                                 "updater: offline, no usable cached manifest" }));

    lines.clear();
    fs.failWrites = 3;
    transport.answers.push_back({ 200, manifestOf(Running) });
    EXPECT_EQ(run().verdict, Verdict::UpToDate);
    EXPECT_EQ(lines.back(), "updater: could not write the manifest cache");
}

TEST_F(UpdaterCheck, CancelDuringTheFetchTouchesNothing)
{
    cache({ Running, Now - 10, Running });
    const std::string before = fs.files[CachePath];
    Answer answer{ 200, std::string(9000, ' ') };
    answer.during = [this] { ui.pending = static_cast<int32_t>(UiRequest::Cancel); };
    transport.answers.push_back(answer);
    const CheckResult result = run();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.verdict, Verdict::OfflineNoCache);
    EXPECT_EQ(result.action, CheckAction::Required);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(fs.writes, 0);
    EXPECT_EQ(fs.files[CachePath], before);
    EXPECT_STREQ(verdictName(static_cast<Verdict>(12)), "?");
}

TEST(UpdaterManifestCache, RoundTripsAndRules)
{
    const std::string bodies[] = {
        "",
        "line\nbreak\ttab \"quote\" back\\slash",
        std::string("zero\0byte", 9) + "\xC3\xA9\xff\x7f",
    };
    for (const auto& body : bodies) {
        ManifestCache record;
        record.fetchedAt = 1700000000;
        record.maxSeen = "20240315-0a1b2c3d-linux";
        record.body = body;
        const std::string text = serializeManifestCache(record);
        EXPECT_EQ(text.back(), '\n');
        ManifestCache back;
        ASSERT_TRUE(parseManifestCache(text.data(), text.size(), back));
        EXPECT_TRUE(back.valid);
        EXPECT_EQ(back.fetchedAt, record.fetchedAt);
        EXPECT_EQ(back.maxSeen, record.maxSeen);
        EXPECT_EQ(back.body, body);
    }
    ManifestCache record;
    record.body = "a\nb";
    EXPECT_EQ(serializeManifestCache(record), "{\"v\":1,\"fetchedAt\":0,\"maxSeen\":\"\",\"body\":\"a\\u000ab\"}\n");

    const auto cacheText = [](const std::string& v, const std::string& fetchedAt, const std::string& maxSeen) {
        std::string text = "{\"v\":" + v + ",\"fetchedAt\":" + fetchedAt;
        if (!maxSeen.empty())
            text += ",\"maxSeen\":" + maxSeen;
        return text + ",\"body\":\"b\"}";
    };
    const struct
    {
        const char* name;
        std::string text;
        bool readable;
    } cases[] = {
        { "plain", cacheText("1", "5", "\"\""), true },
        { "other order, extra member", "{\"body\":\"b\",\"x\":[1],\"maxSeen\":\"\",\"fetchedAt\":5,\"v\":1}", true },
        { "v 2", cacheText("2", "5", "\"\""), false },
        { "v 1.0", cacheText("1.0", "5", "\"\""), false },
        { "v string", cacheText("\"1\"", "5", "\"\""), false },
        { "fetchedAt string", cacheText("1", "\"5\"", "\"\""), false },
        { "fetchedAt fraction", cacheText("1", "5.5", "\"\""), false },
        { "fetchedAt negative", cacheText("1", "-5", "\"\""), false },
        { "fetchedAt 2^63 - 1", cacheText("1", "9223372036854775807", "\"\""), true },
        { "fetchedAt 2^63", cacheText("1", "9223372036854775808", "\"\""), false },
        { "maxSeen missing", cacheText("1", "5", ""), false },
        { "maxSeen malformed", cacheText("1", "5", "\"2024\""), false },
        { "maxSeen number", cacheText("1", "5", "7"), false },
        { "root array", "[1]", false },
        { "cut", cacheText("1", "5", "\"\"").substr(0, 20), false },
        { "262,145 bytes", cacheText("1", "5", "\"\"") + std::string(262145 - cacheText("1", "5", "\"\"").size(), ' '), false },
        { "262,144 bytes", cacheText("1", "5", "\"\"") + std::string(262144 - cacheText("1", "5", "\"\"").size(), ' '), true },
    };
    for (const auto& c : cases) {
        ManifestCache out;
        out.fetchedAt = 9;
        EXPECT_EQ(parseManifestCache(c.text.data(), c.text.size(), out), c.readable) << c.name;
        EXPECT_EQ(out.valid, c.readable) << c.name;
        if (!c.readable) {
            EXPECT_EQ(out.fetchedAt, 0) << c.name;
        }
    }
}

TEST_F(UpdaterCheck, OversizedCacheFiles)
{
    // Over the parser's limit: read, refused with a line. Over the read limit: silent.
    for (const size_t size : { size_t{ 262145 }, size_t{ 524289 } }) {
        lines.clear();
        fs.files[CachePath] = std::string(size, ' ');
        transport.answers.push_back({ 404, "" });
        run();
        const bool logged = !lines.empty() && lines[0] == "updater: cache unreadable, ignoring it";
        EXPECT_EQ(logged, size <= 524288) << size;
    }
}

TEST(UpdaterCachePath, FollowsTheCacheFolder)
{
    EXPECT_EQ(manifestCachePath("/opt/q/quennith", "/x/cache", "/home/u"), "/x/cache/Quennith74/updater-cache.json");
    EXPECT_EQ(manifestCachePath("/opt/q/quennith", "", "/home/u"), "/home/u/.cache/Quennith74/updater-cache.json");
    EXPECT_EQ(manifestCachePath("/opt/q/quennith", nullptr, nullptr), "/opt/q/Quennith74/updater-cache.json");
    EXPECT_EQ(manifestCachePath("/opt/q/quennith", std::string(260, 'c').c_str(), "/home/u"),
              "/opt/q/Quennith74/updater-cache.json");
}

} // namespace
