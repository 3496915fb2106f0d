#include "mapimagerytest.h"

#include "app/core/crypt.h"
#include "resources/resourcemanager.h"
#include "services/imagery/imagecache.h"
#include "services/imagery/mapimagerystore.h"

#include <filesystem>
#include <fstream>

using namespace qentest;
namespace fs = std::filesystem;
using namespace qen::imgcache;

namespace {

const std::string Prefix = "https://download.example.net/ga/";

TEST(ImageryCacheRules, PackNames)
{
    const std::string sha = "0123456789abcdef" + std::string(48, 'e');
    struct Case
    {
        const char* name;
        int z;
        std::string file;
        std::string sha;
        long long size;
        bool valid;
    };
    const Case cases[] = {
        { "good", 7, "7.0123456789abcdef.bin", sha, 10, true },
        { "floor 15", 15, "15.0123456789abcdef.bin", sha, 1, true },
        { "floor 16", 16, "16.0123456789abcdef.bin", sha, 10, false },
        { "upper-case name", 7, "7.0123456789ABCDEF.bin", sha, 10, false },
        { "upper-case digest", 7, "7.0123456789abcdef.bin", "0123456789ABCDEF" + std::string(48, 'e'), 10, false },
        { "leading zero", 7, "07.0123456789abcdef.bin", sha, 10, false },
        { "other digits", 7, "7.0123456789abcdee.bin", sha, 10, false },
        { "size 0", 7, "7.0123456789abcdef.bin", sha, 0, false },
        { "short digest", 7, "7.0123456789abcdef.bin", sha.substr(1), 10, false },
        { "other extension", 7, "7.0123456789abcdef.bix", sha, 10, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(validPackName(c.z, c.file, c.sha, c.size), c.valid) << c.name;
}

TEST(ImageryCacheRules, DownloadsOnlyFromBelowThePinnedPrefix)
{
    const std::pair<std::string, bool> cases[] = {
        { Prefix + "7.bin", true },
        { Prefix + "a/b-c_d.bin", true },
        { Prefix + "7.bin?x=1", false },
        { Prefix + "user@7.bin", false },
        { Prefix + "%2e%2e/7.bin", false },
        { Prefix + "7.bin#top", false },
        { Prefix + "a\\7.bin", false },
        { Prefix + "7 .bin", false },
        { Prefix + "7\x7f.bin", false },
        { Prefix + "7\xc3\xa9.bin", false },
        { Prefix + "a/../7.bin", false },
        { Prefix + "a//7.bin", false },
        { Prefix, false },
        { "http://download.example.net/ga/7.bin", false },
        { "https://download.example.net.evil/ga/7.bin", false },
    };
    for (const auto& [url, pinned] : cases)
        EXPECT_EQ(hostPinned(url, Prefix), pinned) << url;
    EXPECT_FALSE(hostPinned("https:///ga/7.bin", ""));
    EXPECT_EQ(std::string(statusWord(42)), "name");
}

// A write directory of its own; packs for floor 7 built for the loaded .dat.
class MapImageryStoreTest : public MapImageryTest
{
protected:
    void SetUp() override
    {
        MapImageryTest::SetUp();
        g_resources.setWriteDir(m_write.str());
        m_folder = fs::path(g_resources.getWriteDir()) / "cache" / "mapimg";
    }
    void TearDown() override
    {
        g_mapImagery.clear();
        MapImageryTest::TearDown();
    }

    // A pack whose digests name the loaded item-type file, put in the cache.
    std::string cached(const std::string& bytes)
    {
        const std::string sha = Crypt::sha256(bytes);
        const std::string file = "7." + sha.substr(0, 16) + ".bin";
        fs::create_directories(m_folder);
        std::ofstream(m_folder / file, std::ios::binary) << bytes;
        m_sha = sha;
        return file;
    }

    std::string packFor(const std::string& datSha, uint8_t floor = 7)
    {
        std::string bytes = floorPack(floor);
        for (size_t i = 0; i < 32; ++i) {
            bytes[12 + i] = static_cast<char>(0x11);
            bytes[44 + i] = static_cast<char>(std::stoi(datSha.substr(2 * i, 2), nullptr, 16));
        }
        return bytes;
    }

    const std::string MapSha = std::string(64, '1');
    TempDir m_write;
    fs::path m_folder;
    std::string m_sha;
    MapImageryStore m_store;
};

TEST_F(MapImageryStoreTest, VerifyAndLoadAnswerWithStatusWords)
{
    loadAssets();
    const std::string datSha = g_things.getDatSha256();
    const std::string good = cached(packFor(datSha));
    const std::string goodSha = m_sha;
    const long long goodSize = static_cast<long long>(fs::file_size(m_folder / good));

    EXPECT_EQ(m_store.verify(7, good, goodSha, static_cast<int>(goodSize)), "ok");
    EXPECT_EQ(m_store.load(7, good, goodSha, static_cast<int>(goodSize), MapSha, datSha), "ok");
    EXPECT_TRUE(g_mapImagery.hasFloor(7));
    EXPECT_EQ(m_store.load(7, good, goodSha, static_cast<int>(goodSize), std::string(64, '2'), datSha), "datmismatch");
    EXPECT_EQ(m_store.load(7, good, goodSha, static_cast<int>(goodSize), MapSha, std::string(64, '3')), "datmismatch");
    EXPECT_EQ(m_store.load(7, good, goodSha, static_cast<int>(goodSize), MapSha, "short"), "parse");
    EXPECT_TRUE(fs::exists(m_folder / good)) << "kept for a later item-type file";

    // The size differs: deleted, then missing.
    EXPECT_EQ(m_store.verify(7, good, goodSha, static_cast<int>(goodSize) + 1), "size");
    EXPECT_EQ(m_store.verify(7, good, goodSha, static_cast<int>(goodSize)), "missing");
    const std::string again = cached(packFor(datSha));
    EXPECT_EQ(m_store.verify(7, again, m_sha, 8388609), "size");
    EXPECT_FALSE(fs::exists(m_folder / again));

    // Same name and size, other bytes: a hash mismatch, deleted.
    const std::string bytes = packFor(datSha);
    const std::string file = cached(bytes);
    std::string changed = bytes;
    changed.back() ^= 1;
    std::ofstream(m_folder / file, std::ios::binary | std::ios::trunc) << changed;
    EXPECT_EQ(m_store.verify(7, file, m_sha, static_cast<int>(bytes.size())), "hash");
    EXPECT_FALSE(fs::exists(m_folder / file));
}

TEST_F(MapImageryStoreTest, RejectedPacksAreDeletedAndLogged)
{
    loadAssets();
    const std::string datSha = g_things.getDatSha256();
    std::string bad = packFor(datSha);
    bad[0] = 'X';
    const std::string file = cached(bad);
    LogCapture log;
    EXPECT_EQ(m_store.load(7, file, m_sha, static_cast<int>(bad.size()), MapSha, datSha), "parse");
    EXPECT_NE(log.text().find("[mapimg] cached pack " + file + " rejected: QMP1: bad magic"), std::string::npos) << log.text();
    EXPECT_FALSE(fs::exists(m_folder / file));

    const std::string other = cached(packFor(datSha, 6));
    EXPECT_EQ(m_store.load(7, other, m_sha, static_cast<int>(fs::file_size(m_folder / other)), MapSha, datSha), "parse");
    EXPECT_FALSE(fs::exists(m_folder / other));
}

TEST_F(MapImageryStoreTest, LoadBeforeTheItemTypesKeepsThePack)
{
    writeFile("broken.dat", "x");
    EXPECT_FALSE(g_things.loadDat("/broken"));
    const std::string file = cached(packFor(std::string(64, 'a')));
    const int size = static_cast<int>(fs::file_size(m_folder / file));
    EXPECT_EQ(m_store.load(7, file, m_sha, size, MapSha, std::string(64, 'a')), "dat");
    EXPECT_TRUE(fs::exists(m_folder / file));
    EXPECT_EQ(m_store.load(16, file, m_sha, size, MapSha, std::string(64, 'a')), "name");
}

TEST_F(MapImageryStoreTest, PruneKeepsWhatTheIndexNames)
{
    const std::string keep = "3.0123456789abcdef.bin";
    fs::create_directories(m_folder / "sub.bin");
    for (const std::string& name : { keep, std::string("4.0123456789abcdef.bin"), std::string("x.tmp"), std::string("y.part"),
                                    std::string("notes.txt"), std::string("3.0123456789abcdef.bin.tmp") })
        std::ofstream(m_folder / name) << "x";
    EXPECT_EQ(m_store.prune({ keep }), 4);
    EXPECT_TRUE(fs::exists(m_folder / keep));
    EXPECT_TRUE(fs::exists(m_folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(m_folder / "sub.bin"));
    EXPECT_EQ(m_store.prune({}), 1);
    fs::remove_all(m_folder);
    EXPECT_EQ(m_store.prune({}), 0);
}

TEST_F(MapImageryStoreTest, UnwritableCacheLeavesNoTemporaryFile)
{
    // A file where the "cache" folder should be.
    std::ofstream(fs::path(g_resources.getWriteDir()) / "cache") << "x";
    EXPECT_EQ(writeAtomically(m_folder, "7.0123456789abcdef.bin", "bytes"), WriteFailed);
    EXPECT_FALSE(fs::exists(m_folder));
    fs::remove(fs::path(g_resources.getWriteDir()) / "cache");

    EXPECT_EQ(writeAtomically(m_folder, "7.0123456789abcdef.bin", "bytes"), Ok);
    std::ifstream in(m_folder / "7.0123456789abcdef.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "bytes");
    EXPECT_FALSE(fs::exists(m_folder / "7.0123456789abcdef.bin.tmp"));
}

}
