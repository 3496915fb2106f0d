#include "fakes.h"
#include "loopbackhost.h"
#include "updater/httplib/httplibtransport.h"
#include "updater/sha256.h"
#include "updater/sinks.h"
#include "updater/stdfs.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

using namespace qen::updater;
using updatertest::LoopbackHost;

namespace {

const std::string Content = [] {
    std::string out;
    for (int i = 0; i < 3000; ++i)
        out.push_back(static_cast<char>('a' + i % 26));
    return out;
}();

uint64_t rangeStart(const httplib::Request& request)
{
    const std::string range = request.get_header_value("Range");
    return range.empty() ? 0 : std::stoull(range.substr(6));
}

// The server answers a Range line itself with a 206 and its Content-Range.
void serveFrom(const std::string& content, uint64_t, httplib::Response& response)
{
    response.set_content(content, "application/octet-stream");
}

struct Counters
{
    std::map<std::string, std::atomic<int>> hits;
};

Counters g_counters;

void routes(httplib::Server& server)
{
    for (const char* name : { "file", "cut", "503", "bad", "elsewhere", "416", "short", "missing", "slow" })
        g_counters.hits[name] = 0;
    server.Get("/file", [](const httplib::Request& request, httplib::Response& response) {
        ++g_counters.hits["file"];
        serveFrom(Content, rangeStart(request), response);
    });
    // The first answer breaks off after 1,000 bytes.
    server.Get("/cut", [](const httplib::Request& request, httplib::Response& response) {
        if (g_counters.hits["cut"]++ == 0) {
            response.set_content_provider(Content.size(), "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset >= 1000)
                    return false;
                sink.write(Content.data(), 1000);
                return true;
            });
            return;
        }
        serveFrom(Content, rangeStart(request), response);
    });
    server.Get("/503", [](const httplib::Request&, httplib::Response& response) {
        ++g_counters.hits["503"];
        response.status = 503;
    });
    server.Get("/bad", [](const httplib::Request& request, httplib::Response& response) {
        ++g_counters.hits["bad"];
        serveFrom(std::string(Content.size(), 'x'), rangeStart(request), response);
    });
    server.Get("/elsewhere", [](const httplib::Request& request, httplib::Response& response) {
        if (g_counters.hits["elsewhere"]++ == 0 && rangeStart(request) > 0) {
            response.status = 206;
            response.set_header("Content-Range", "bytes 0-2999/3000");
            response.set_content(Content, "application/octet-stream");
            return;
        }
        serveFrom(Content, 0, response);
    });
    server.Get("/416", [](const httplib::Request& request, httplib::Response& response) {
        ++g_counters.hits["416"];
        if (rangeStart(request) > 0) {
            response.status = 416;
            return;
        }
        serveFrom(Content, 0, response);
    });
    server.Get("/short", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Content.substr(0, 2000), "application/octet-stream");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server.Get("/big", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(1 << 20, 'b'), "application/octet-stream");
    });
}

class UpdaterDownload : public ::testing::Test
{
protected:
    UpdaterDownload() : host(routes)
    {
        folder = std::filesystem::temp_directory_path() / ("qen-updater-dl-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        TransportOptions options;
        options.caPem = host.caPem();
        transport = makeHttplibTransport(options);
        updater.fs = &fs;
        updater.transport = transport.get();
        updater.ui = &ui;
        updater.exePath = (folder / "quennith").string();
        updater.sleepHook = [this](int ms) {
            const size_t request = host.seen().size();
            if (waits.empty() || waits.back().first != request)
                waits.emplace_back(request, 0);
            waits.back().second += ms;
        };
        updater.logHook = [this](const std::string& line) { lines.push_back(line); };
    }
    ~UpdaterDownload() override { std::filesystem::remove_all(folder); }

    ManifestFile entry(const std::string& path, const std::string& content = Content)
    {
        return { "quennith", sha256Hex(content.data(), content.size()), host.url(path), content.size() };
    }
    void stage(const std::string& content)
    {
        std::ofstream(updater.stagingPath(), std::ios::binary) << content;
    }
    std::string staged()
    {
        std::ifstream in(updater.stagingPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<int> waitTotals() const
    {
        std::vector<int> out;
        for (const auto& wait : waits)
            out.push_back(wait.second);
        return out;
    }

    LoopbackHost host;
    std::filesystem::path folder;
    StdFs fs;
    std::unique_ptr<Transport> transport;
    updatertest::ScriptedUi ui;
    Updater updater;
    std::vector<std::pair<size_t, int>> waits;
    std::vector<std::string> lines;
};

TEST_F(UpdaterDownload, ResumesACutTransferFromWhereItStopped)
{
    EXPECT_EQ(updater.download(entry("cut")), DownloadOk);
    EXPECT_EQ(staged(), Content);
    const auto seen = host.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].has("Range"));
    EXPECT_EQ(seen[1].header("Range"), "bytes=1000-");
    EXPECT_EQ(waitTotals(), std::vector<int>{ 1000 });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("updater: download interrupted at 1000 of 3000 (read ", 0), 0u) << lines[0];
    ASSERT_FALSE(ui.states.empty());
    EXPECT_EQ(ui.states.back().done, 3000u);
    EXPECT_EQ(ui.states.back().total, 3000u);
    EXPECT_EQ(ui.states.back().status, "updater.downloading");
}

TEST_F(UpdaterDownload, ServerErrorsBackOffThenGiveUp)
{
    EXPECT_EQ(updater.download(entry("503")), DownloadHttp);
    EXPECT_EQ(g_counters.hits["503"], 6);
    EXPECT_EQ(waitTotals(), (std::vector<int>{ 1000, 2000, 4000, 8000, 15000 }));
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& line : lines)
        EXPECT_EQ(line, "updater: download interrupted at 0 of 3000");
}

TEST_F(UpdaterDownload, StagingFilesFromEarlierRuns)
{
    // Complete and right: no request at all.
    stage(Content);
    EXPECT_EQ(updater.download(entry("file")), DownloadOk);
    EXPECT_TRUE(host.seen().empty());

    // Larger than the entry: deleted and fetched whole.
    stage(Content + "extra");
    EXPECT_EQ(updater.download(entry("file")), DownloadOk);
    ASSERT_EQ(host.seen().size(), 1u);
    EXPECT_FALSE(host.seen()[0].has("Range"));
    EXPECT_EQ(staged(), Content);

    // Two digest mismatches.
    std::filesystem::remove(updater.stagingPath());
    lines.clear();
    EXPECT_EQ(updater.download(entry("bad")), DownloadCorrupt);
    EXPECT_EQ(lines, std::vector<std::string>(2, "updater: sha256 mismatch on " + updater.stagingPath()));
    EXPECT_FALSE(std::filesystem::exists(updater.stagingPath()));
}

TEST_F(UpdaterDownload, RejectedResumesStartAgain)
{
    for (const char* path : { "elsewhere", "416" }) {
        stage(Content.substr(0, 700));
        waits.clear();
        lines.clear();
        EXPECT_EQ(updater.download(entry(path)), DownloadOk) << path;
        EXPECT_EQ(staged(), Content) << path;
        EXPECT_EQ(waitTotals(), std::vector<int>{ 1000 }) << path;
        EXPECT_EQ(lines, std::vector<std::string>{ "updater: download interrupted at 700 of 3000" }) << path;
    }
}

TEST_F(UpdaterDownload, RefusalsAndMismatches)
{
    stage(Content.substr(0, 700));
    EXPECT_EQ(updater.download(entry("short")), DownloadCorrupt);
    EXPECT_FALSE(std::filesystem::exists(updater.stagingPath()));

    EXPECT_EQ(updater.download(entry("missing")), DownloadHttp);
    EXPECT_EQ(lines.back(), "updater: download refused, HTTP 404");
    EXPECT_TRUE(waits.empty());
}

TEST_F(UpdaterDownload, CancelInAWaitAndDuringTheTransfer)
{
    // Pressed once the first wait has begun: its first slice, then the
    // cancel, within 100 ms.
    ui.next = [&] { return waits.empty() ? 0 : static_cast<int32_t>(UiRequest::Cancel); };
    EXPECT_EQ(updater.download(entry("503")), DownloadCancelled);
    EXPECT_EQ(waitTotals(), std::vector<int>{ 100 });

    // During the transfer, once bytes have arrived: the staging file kept.
    ui.next = [&] { return fs.fileSize(updater.stagingPath()) > 0 ? static_cast<int32_t>(UiRequest::Cancel) : 0; };
    const std::string big(1 << 20, 'b');
    EXPECT_EQ(updater.download(entry("big", big)), DownloadCancelled);
    const int64_t kept = fs.fileSize(updater.stagingPath());
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, static_cast<int64_t>(big.size()));
}

TEST(UpdaterMemSink, CapsTheManifestAndHonoursCancel)
{
    updatertest::ScriptedUi ui;
    Updater updater;
    updater.ui = &ui;
    MemSink sink(&updater);
    EXPECT_FALSE(sink.onStatus(404, -1, -1));
    EXPECT_TRUE(sink.onStatus(200, -1, -1));
    const std::string chunk(66560, 'm');
    EXPECT_TRUE(sink.onData(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
    EXPECT_FALSE(sink.onData(reinterpret_cast<const uint8_t*>("x"), 1));
    EXPECT_EQ(sink.body.size(), 66560u);
    EXPECT_FALSE(sink.cancelled);

    MemSink cancelled(&updater);
    ui.pending = static_cast<int32_t>(UiRequest::Cancel);
    EXPECT_FALSE(cancelled.onStatus(200, -1, -1));
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.onStatus(200, -1, -1));
}

} // namespace
