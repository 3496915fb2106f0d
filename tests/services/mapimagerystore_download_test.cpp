#include "net/http_support.h"

#include "app/core/crypt.h"
#include "app/core/eventdispatcher.h"
#include "net/http/httptransport.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"
#include "services/imagery/mapimagerystore.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace httptest;
namespace fs = std::filesystem;

namespace {

// Packs served over HTTPS on loopback, fetched by g_http into its downloads
// table and installed from there by the store.
class MapImageryStoreDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(nullptr);
        g_resources.setWriteDir(m_write.str());
        m_folder = fs::path(g_resources.getWriteDir()) / "cache" / "mapimg";
        g_dispatcher.init();
        g_http.init(std::make_shared<qen::net::HttpTransport>(m_authority.pem()));
        m_leaf = m_authority.issue("IP:127.0.0.1");
        m_server = std::make_unique<TestServer>(m_leaf);
        m_server->server().Get(R"(/ga/.*)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_body, "application/octet-stream");
        });
        m_server->server().Get(R"(/elsewhere/.*)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_body, "application/octet-stream");
        });
        m_server->start();
        m_store.setPinnedPrefix(m_server->url("/ga/"));
    }
    void TearDown() override
    {
        g_http.terminate();
        m_server.reset();
        freeCertificate(m_leaf);
        g_dispatcher.poll();
        g_resources.terminate();
    }

    // Downloads the body at the server's path into g_http's table under name.
    void download(const std::string& serverPath, const std::string& name, const std::string& body)
    {
        m_body = body;
        const int id = g_http.downloadMax(m_server->url(serverPath), name, 5, static_cast<int>(body.size()));
        ASSERT_GT(id, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!g_http.getFile(name) && std::chrono::steady_clock::now() < deadline) {
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_NE(g_http.getFile(name), nullptr) << serverPath;
    }

    std::vector<std::string> cacheFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    qentest::TempDir m_write;
    fs::path m_folder;
    TestAuthority m_authority;
    TestCertificate m_leaf;
    std::unique_ptr<TestServer> m_server;
    std::string m_body;
    MapImageryStore m_store;
};

TEST_F(MapImageryStoreDownloadTest, InstallsOnlyVerifiedPacksFromThePinnedLocation)
{
    const std::string body = std::string("QMP1") + std::string(200, '\x5a') + std::string(1, '\0') + "tail";
    const std::string sha = Crypt::sha256(body);
    const std::string file = "7." + sha.substr(0, 16) + ".bin";
    const int size = static_cast<int>(body.size());
    const std::string otherSha = Crypt::sha256(body + "x");

    struct Case
    {
        const char* name;
        std::string serverPath;
        std::string downloadName;
        std::string storePath;
        std::string sha;
        int size;
        std::string word;
    };
    const std::string part = "mapimg/" + file + ".part";
    const Case cases[] = {
        { "no leading slash", "/ga/" + file, part, part, sha, size, "ok" },
        { "leading slash", "/ga/" + file, part, "/" + part, sha, size, "ok" },
        { "downloaded with a slash", "/ga/" + file, "/" + part, part, sha, size, "ok" },
        { "other digest", "/ga/" + file, part, part, otherSha.substr(0, 16) + sha.substr(16), size, "name" },
        { "wrong hash", "/ga/" + file, part, part, sha.substr(0, 16) + otherSha.substr(16), size, "hash" },
        { "size differs", "/ga/" + file, part, part, sha, size - 1, "size" },
        { "size above the limit", "/ga/" + file, part, part, sha, 8388609, "size" },
        { "below another path", "/elsewhere/" + file, part, part, sha, size, "host" },
        { "query", "/ga/" + file + "?v=1", part, part, sha, size, "host" },
        { "the prefix alone", "/ga/", part, part, sha, size, "host" },
        { "double slash after the prefix", "/ga/a//" + file, part, part, sha, size, "host" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_folder);
        download(c.serverPath, c.downloadName, body);
        const std::string entry = c.downloadName.front() == '/' ? c.downloadName.substr(1) : c.downloadName;
        ASSERT_NE(g_http.getFile(entry), nullptr);

        EXPECT_EQ(m_store.store(7, c.storePath, file, c.sha, c.size), c.word);
        if (c.word == "name") {
            // Refused before the table is looked at.
            EXPECT_NE(g_http.getFile(entry), nullptr);
            g_http.eraseFile(entry);
        }
        EXPECT_EQ(g_http.getFile(entry), nullptr) << "a failed download is not offered again";
        if (c.word == "ok") {
            ASSERT_EQ(cacheFiles(), std::vector<std::string>{ file });
            EXPECT_EQ(m_store.verify(7, file, sha, size), "ok");
        } else {
            EXPECT_TRUE(cacheFiles().empty());
        }
    }
}

TEST_F(MapImageryStoreDownloadTest, UnpinnedHostIsRefused)
{
    const std::string body = "pack bytes from a stranger";
    const std::string sha = Crypt::sha256(body);
    const std::string file = "3." + sha.substr(0, 16) + ".bin";
    m_store.setPinnedPrefix("https://download.example.net/ga/");
    download("/ga/" + file, "mapimg/" + file + ".part", body);
    EXPECT_EQ(m_store.store(3, "mapimg/" + file + ".part", file, sha, static_cast<int>(body.size())), "host");
    EXPECT_EQ(g_http.getFile("mapimg/" + file + ".part"), nullptr);
    EXPECT_TRUE(cacheFiles().empty());

    // Nothing pinned: nothing accepted.
    m_store.setPinnedPrefix("");
    download("/ga/" + file, "mapimg/" + file + ".part", body);
    EXPECT_EQ(m_store.store(3, "mapimg/" + file + ".part", file, sha, static_cast<int>(body.size())), "host");
    EXPECT_TRUE(cacheFiles().empty());
}

TEST_F(MapImageryStoreDownloadTest, MissingDownloadAndUnwritableCache)
{
    const std::string body = "a pack that cannot be kept";
    const std::string sha = Crypt::sha256(body);
    const std::string file = "0." + sha.substr(0, 16) + ".bin";
    const int size = static_cast<int>(body.size());

    // Never downloaded: "missing", and another entry stays where it was.
    download("/ga/" + file, "other.part", body);
    EXPECT_EQ(m_store.store(0, "mapimg/" + file + ".part", file, sha, size), "missing");
    EXPECT_NE(g_http.getFile("other.part"), nullptr);

    // A file where the "cache" folder should be.
    std::ofstream(fs::path(g_resources.getWriteDir()) / "cache") << "x";
    download("/ga/" + file, "mapimg/" + file + ".part", body);
    EXPECT_EQ(m_store.store(0, "/mapimg/" + file + ".part", file, sha, size), "write");
    EXPECT_EQ(g_http.getFile("mapimg/" + file + ".part"), nullptr);
    EXPECT_FALSE(fs::exists(m_folder / (file + ".tmp")));
    EXPECT_FALSE(fs::exists(m_folder));
}

}
