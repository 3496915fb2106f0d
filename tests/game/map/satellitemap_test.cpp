#include "game/kit/chunkwriter.h"
#include "game/kit/poolrects.h"
#include "game/map/minimaptest.h"

#include "game/map/minimap/satellitemap.h"
#include "game/map/view/zoomeasing.h"
#include "graphics/drawpool/drawpoolmanager.h"

#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <chrono>
#include <string>

#include <limits>

#include <cmath>

namespace {

using qentest::ChunkWriter;
using qentest::PoolRect;
using Kind = SatelliteChunk::Kind;

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

std::vector<int> rgbaAt(const ImagePtr& image, int x, int y)
{
    const uint8_t* p = &image->getPixels()[(static_cast<size_t>(y) * image->getWidth() + x) * 4];
    return { p[0], p[1], p[2], p[3] };
}

class SatelliteMapTest : public qentest::MinimapTest
{
protected:
    void SetUp() override
    {
        MinimapTest::SetUp();
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
    }
    void TearDown() override
    {
        g_satelliteMap.clear();
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        MinimapTest::TearDown();
    }

    void chunkFile(const std::string& name, const std::string& bytes, const std::string& folder = "chunks")
    {
        std::filesystem::create_directories(m_data.path() / folder);
        writeFile(folder + "/" + name, bytes);
    }

    static DrawPool& pool() { return *g_drawPool.get(DrawPoolForeground); }

    // Draws frame after frame until no chunk is left decoding or waiting.
    template<typename Draw>
    static void drawSettled(Draw&& draw)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            pool().publishFrame();
            pool().resetState();
            draw();
            if (!g_satelliteMap.isRedrawRequested())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "chunks still loading";
    }

    std::vector<PoolRect> drawSatellite(const Position& camera, float scale, float separator = 1.0f, const Color& color = Color::white)
    {
        drawSettled([&] {
            pool().setClipRect(PreviousClip);
            g_satelliteMap.drawSatellite(View, camera, scale, color, separator);
        });
        EXPECT_EQ(pool().currentState().clipRect, PreviousClip) << "clip restored";
        EXPECT_EQ(pool().getOpacity(), 1.0f);
        return qentest::poolRects(pool());
    }

    std::vector<PoolRect> drawMinimapChunks(const Position& camera, float scale)
    {
        drawSettled([&] { g_satelliteMap.drawMinimapChunks(View, camera, scale, Color::white); });
        return qentest::poolRects(pool());
    }

    const TexturePtr& textureOf(Kind kind, const ChunkKey& key)
    {
        static const TexturePtr none;
        const auto* record = g_satelliteMap.findRecord(kind, key);
        return record ? record->texture : none;
    }

    static constexpr Rect PreviousClip{ 3, 4, 50, 60 };
    static constexpr Rect View{ 0, 0, 256, 256 };
};

TEST_F(SatelliteMapTest, ChunkNames)
{
    struct Case
    {
        const char* name;
        bool accepted;
        Kind kind;
        ChunkKey key;
    };
    const Case cases[] = {
        { "satellite-32-100-200-7-a.bmp.lzma", true, Kind::Satellite, { 32, 100, 200, 7 } },
        { "minimap-16-1-2-15-.bmp.lzma", true, Kind::Minimap, { 16, 1, 2, 15 } },
        { "satellite-64--3-2-0-.bmp.lzma", true, Kind::Satellite, { 64, -3, 2, 0 } },
        { "satellite-48-1-2-7-.bmp.lzma", false, {}, {} },
        { "satellite-32-1-2-16-.bmp.lzma", false, {}, {} },
        { "satellite-32-1-2--1-.bmp.lzma", false, {}, {} },
        { "terrain-32-1-2-7-.bmp.lzma", false, {}, {} },
        { "satellite-32-1-2-7-.png", false, {}, {} },
        { "satellite-32-1-2.bmp.lzma", false, {}, {} },
        { "satellite-32-99999999999-2-7-.bmp.lzma", false, {}, {} },
        { "Satellite-32-1-2-7-.bmp.lzma", false, {}, {} },
        { "abcdefghijklmnopsatellite-32-1-2-7-.bmp.lzma", false, {}, {} },
    };
    for (const Case& c : cases) {
        const auto name = SatelliteChunk::parseName(c.name);
        ASSERT_EQ(name.has_value(), c.accepted) << c.name;
        if (!name)
            continue;
        EXPECT_EQ(name->kind, c.kind) << c.name;
        EXPECT_EQ(name->key, c.key) << c.name;
    }
}

TEST_F(SatelliteMapTest, TheIndexGrowsByFloorRangesOfOneDirectory)
{
    chunkFile("satellite-32-100-200-7-a.bmp.lzma", "");
    chunkFile("satellite-16-100-200-8-.bmp.lzma", "");
    chunkFile("satellite-64-0-0-12-.bmp.lzma", "");
    chunkFile("minimap-16-1-2-15-.bmp.lzma", "");
    chunkFile("terrain-32-1-2-7-.bmp.lzma", "");
    chunkFile("notes.txt", "");

    EXPECT_EQ(g_satelliteMap.loadFloors("/chunks", 0, 7), 1);
    EXPECT_EQ(g_satelliteMap.loadFloors("/chunks", 8, 15), 3);
    EXPECT_EQ(g_satelliteMap.loadFloors("/chunks", 8, 15), 0) << "a repeat adds nothing";
    const auto* record = g_satelliteMap.findRecord(Kind::Satellite, { 32, 100, 200, 7 });
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->path, "/chunks/satellite-32-100-200-7-a.bmp.lzma");
    EXPECT_TRUE(g_satelliteMap.hasChunksForFloor(7));
    EXPECT_TRUE(g_satelliteMap.hasChunksForFloor(8));
    EXPECT_FALSE(g_satelliteMap.hasChunksForFloor(15));
    EXPECT_TRUE(g_satelliteMap.hasMinimapChunksForFloor(15));
    EXPECT_FALSE(g_satelliteMap.hasChunksForView(8)) << "underground, though floor 8 has chunks";
    EXPECT_TRUE(g_satelliteMap.hasChunksForView(5)) << "floor 7 is in view from 5";
    // Floors no chunk can have answer at once, as from above floor 0.
    for (const int floor : { std::numeric_limits<int>::min(), -1 })
        EXPECT_TRUE(g_satelliteMap.hasChunksForView(floor)) << floor;
    for (const int floor : { std::numeric_limits<int>::min(), -1, 16, std::numeric_limits<int>::max() })
        EXPECT_FALSE(g_satelliteMap.hasChunksForFloor(floor)) << floor;
    EXPECT_FALSE(g_satelliteMap.hasChunksForView(std::numeric_limits<int>::max()));

    EXPECT_EQ(g_satelliteMap.loadDirectory("/chunks"), 4) << "the same index in one call";
    EXPECT_EQ(g_satelliteMap.getChunkCount(Kind::Satellite), 3u);
    EXPECT_EQ(g_satelliteMap.getChunkCount(Kind::Minimap), 1u);

    // Another directory starts over.
    chunkFile("satellite-32-5-5-6-.bmp.lzma", "", "other");
    EXPECT_EQ(g_satelliteMap.loadFloors("/other", 0, 15), 1);
    EXPECT_FALSE(g_satelliteMap.hasChunksForFloor(7));
    EXPECT_TRUE(g_satelliteMap.hasChunksForFloor(6));
    EXPECT_FALSE(g_satelliteMap.hasMinimapChunksForFloor(15));

    g_satelliteMap.clear();
    EXPECT_FALSE(g_satelliteMap.hasChunksForView(6));
    EXPECT_EQ(g_satelliteMap.loadFloors("/missing", 0, 15), 0);
}

TEST_F(SatelliteMapTest, BmpPixels)
{
    // Top-left red, top-right green, bottom-left blue, the rest grey, 3 × 2.
    const auto picture = [](int x, int y) -> uint32_t {
        if (x == 0 && y == 0)
            return 0x800000FF;
        if (x == 2 && y == 0)
            return 0x4000FF00;
        if (x == 0 && y == 1)
            return 0x20FF0000;
        return 0xFF808080;
    };
    struct Case
    {
        const char* name;
        ChunkWriter::Bmp format;
        bool keepsAlpha;
    };
    const Case cases[] = {
        { "24 bits bottom-up", { 3, 2, 24, 0, {} }, false },
        { "24 bits top-down", { 3, -2, 24, 0, {} }, false },
        { "32 bits keeps alpha", { 3, 2, 32, 0, {} }, true },
        { "bit fields", { 3, 2, 32, 3, { 0x00FF0000, 0x0000FF00, 0x000000FF } }, true },
        { "bit fields, other order", { 3, -2, 32, 3, { 0x000000FF, 0xFF000000, 0x0000FF00 } }, true },
        { "bit fields without alpha bits", { 3, 2, 32, 3, { 0xFF000000, 0x00FF0000, 0x0000FFFF } }, false },
    };
    for (const Case& c : cases) {
        const ImagePtr image = SatelliteChunk::decodeBmp(bytesOf(ChunkWriter::bmp(c.format, picture)));
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image->getSize(), Size(3, 2)) << c.name;
        const int a = [&](int alpha) { return c.keepsAlpha ? alpha : 255; }(0x80);
        EXPECT_EQ(rgbaAt(image, 0, 0), (std::vector<int>{ 255, 0, 0, a })) << c.name;
        EXPECT_EQ(rgbaAt(image, 2, 0), (std::vector<int>{ 0, 255, 0, c.keepsAlpha ? 0x40 : 255 })) << c.name;
        if (std::string(c.name) != "bit fields without alpha bits") { // blue has 16 bits there
            EXPECT_EQ(rgbaAt(image, 0, 1), (std::vector<int>{ 0, 0, 255, c.keepsAlpha ? 0x20 : 255 })) << c.name;
        }
        EXPECT_EQ(rgbaAt(image, 1, 1), (std::vector<int>{ 128, 128, 128, 255 })) << c.name;
    }

    // A 512-square bottom-up picture: the file's first row is the image's last.
    ChunkWriter::Bmp square;
    const std::string big = ChunkWriter::bmp(square, [](int, int y) { return y == 511 ? 0xFF0000FFu : 0xFF000000u; });
    ASSERT_EQ(static_cast<uint8_t>(big[54 + 2]), 255) << "the file's first row holds the bottom";
    const ImagePtr flipped = SatelliteChunk::decodeBmp(bytesOf(big));
    ASSERT_TRUE(flipped);
    EXPECT_EQ(rgbaAt(flipped, 7, 511), (std::vector<int>{ 255, 0, 0, 255 }));
    EXPECT_EQ(rgbaAt(flipped, 7, 0), (std::vector<int>{ 0, 0, 0, 255 }));
}

TEST_F(SatelliteMapTest, BadBmpsGiveNoImage)
{
    const auto grey = [](int, int) { return 0xFF808080u; };
    const std::string good = ChunkWriter::bmp({ 4, 4, 24, 0, {} }, grey);
    const auto patched = [&](size_t at, uint32_t value, const std::string& from) {
        std::string out = from;
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>(value >> (8 * i));
        return out;
    };
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* warning;
    };
    const Case cases[] = {
        { "no BM", "XY" + good.substr(2), nullptr },
        { "53 bytes", good.substr(0, 53), nullptr },
        { "width 0", patched(18, 0, good), nullptr },
        { "width 5000", patched(18, 5000, good), nullptr },
        { "height 0", patched(22, 0, good), nullptr },
        { "height -2^31", patched(22, 0x80000000u, good), nullptr },
        { "height 4097", patched(22, 4097, good), nullptr },
        { "compression 1", patched(30, 1, good), "SatelliteMap: unsupported BMP compression 1" },
        { "16 bits", patched(28, (0x10u) | (static_cast<uint8_t>(good[30]) << 16), good), nullptr },
        { "24 bits with bit fields", ChunkWriter::bmp({ 4, 4, 24, 3, {} }, grey), "SatelliteMap: BI_BITFIELDS only supported for 32-bpp" },
        { "bit fields without masks", patched(30, 3, ChunkWriter::bmp({ 4, 4, 32, 0, {} }, grey).substr(0, 65)), nullptr },
        { "pixels cut short", good.substr(0, good.size() - 1), nullptr },
        { "offset near 2^32", patched(10, 0xFFFFFFF0u, good), nullptr },
        { "offset past the end", patched(10, static_cast<uint32_t>(good.size()), good), nullptr },
    };
    for (const Case& c : cases) {
        takeLog();
        EXPECT_FALSE(SatelliteChunk::decodeBmp(bytesOf(c.bytes))) << c.name;
        expectLogged(c.warning, c.name);
    }
    EXPECT_TRUE(SatelliteChunk::decodeBmp(bytesOf(good)));
}

TEST_F(SatelliteMapTest, BadLzmaGivesNothing)
{
    const std::string bmp = ChunkWriter::plainBmp(0xFF102030);
    const std::string good = ChunkWriter::chunk(bmp);
    EXPECT_EQ(SatelliteChunk::decompress(good), bytesOf(bmp));

    std::string hugeDictionary = good;
    for (int i = 0; i < 4; ++i)
        hugeDictionary[32 + 1 + i] = static_cast<char>((0x40000000u >> (8 * i)) & 0xFF);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* warning;
    };
    const Case cases[] = {
        { "45 bytes", good.substr(0, 45), nullptr },
        { "not LZMA", std::string(32, 'H') + std::string(200, '\x7f'), "SatelliteMap: LZMA decompression error (7)" },
        { "cut short", good.substr(0, good.size() - 10), "SatelliteMap: LZMA decompression error (10)" },
        { "a dictionary beyond the memory limit", hugeDictionary, "SatelliteMap: LZMA decompression error (6)" },
    };
    for (const Case& c : cases) {
        takeLog();
        EXPECT_TRUE(SatelliteChunk::decompress(c.bytes).empty()) << c.name;
        expectLogged(c.warning, c.name);
    }
}

TEST_F(SatelliteMapTest, OutputBeyondTheLimitIsRefused)
{
    takeLog();
    const std::string zeros(SatelliteChunk::OutputLimit + 1, '\0');
    EXPECT_TRUE(SatelliteChunk::decompress(ChunkWriter::chunk(zeros)).empty());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "SatelliteMap: decompressed size exceeds limit, aborting 'chunk'" }));
}

TEST_F(SatelliteMapTest, LevelsOfDetailByScale)
{
    struct Case
    {
        float scale;
        int primary;
        int fallback;
    };
    for (const Case& c : { Case{ 4, 16, 32 }, Case{ 2, 16, 32 }, Case{ 1.5f, 32, 64 }, Case{ 1, 32, 64 }, Case{ 0.5f, 64, 64 } })
        EXPECT_EQ(SatelliteMap::lodForScale(c.scale), std::make_pair(c.primary, c.fallback)) << c.scale;

    // One chunk of each level over the camera at (1000, 1000) of floor 7.
    chunkFile("satellite-16-31-31-7-.bmp.lzma", ChunkWriter::chunk(ChunkWriter::plainBmp(0xFF0000FF)));
    chunkFile("satellite-32-31-31-7-.bmp.lzma", ChunkWriter::chunk(ChunkWriter::plainBmp(0xFF00FF00)));
    chunkFile("satellite-64-31-31-7-.bmp.lzma", ChunkWriter::chunk(ChunkWriter::plainBmp(0xFFFF0000)));
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 3);
    const Position camera(1000, 1000, 7);

    struct Drawn
    {
        float scale;
        std::vector<std::pair<int, int>> lodAndSize;
    };
    const Drawn expected[] = {
        { 2, { { 32, 1024 }, { 16, 512 } } },
        { 1, { { 64, 1024 }, { 32, 512 } } },
        { 0.5f, { { 64, 512 } } },
    };
    for (const Drawn& d : expected) {
        const std::vector<PoolRect> rects = drawSatellite(camera, d.scale);
        ASSERT_EQ(rects.size(), d.lodAndSize.size() + 1) << d.scale;
        EXPECT_EQ(rects[0].color, Color(39, 76, 165)) << "the sea floor's background";
        for (size_t i = 0; i < d.lodAndSize.size(); ++i) {
            const auto [lod, size] = d.lodAndSize[i];
            const PoolRect& r = rects[i + 1];
            EXPECT_EQ(r.texture, textureOf(Kind::Satellite, { lod, 31, 31, 7 })) << d.scale << " lod " << lod;
            EXPECT_EQ(r.dest.width(), size) << d.scale << " lod " << lod;
            // Chunk (31, 31) starts at tile 992: 8 tiles left of the camera, which sits at the centre.
            EXPECT_EQ(r.dest.topLeft(), Point(127 - static_cast<int>(8 * d.scale), 127 - static_cast<int>(8 * d.scale)));
            EXPECT_EQ(r.clip, View);
            EXPECT_EQ(r.color, Color::white);
        }
    }
}

TEST_F(SatelliteMapTest, FloorsFromTheGroundUpToTheCamera)
{
    for (int floor : { 7, 6, 5, 4 })
        chunkFile(fmt::format("satellite-32-31-31-{}-.bmp.lzma", floor), ChunkWriter::chunk(ChunkWriter::plainBmp(0xFF000000u | floor)));
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 4);

    const auto floorsDrawn = [&](const std::vector<PoolRect>& rects) {
        std::vector<std::pair<int, float>> out;
        for (size_t i = 1; i < rects.size(); ++i)
            for (int floor : { 7, 6, 5, 4 })
                if (rects[i].texture == textureOf(Kind::Satellite, { 32, 31, 31, floor }))
                    out.emplace_back(floor, rects[i].opacity);
        return out;
    };
    using Floors = std::vector<std::pair<int, float>>;
    EXPECT_EQ(floorsDrawn(drawSatellite(Position(1000, 1000, 5), 1.0f, 0.4f)), (Floors{ { 7, 0.4f }, { 6, 0.4f }, { 5, 1.0f } }));
    EXPECT_EQ(floorsDrawn(drawSatellite(Position(1000, 1000, 5), 1.0f, 1.5f)), (Floors{ { 7, 1.0f }, { 6, 1.0f }, { 5, 1.0f } }));
    EXPECT_EQ(floorsDrawn(drawSatellite(Position(1000, 1000, 5), 1.0f, 0.0f)), (Floors{ { 5, 1.0f } }));

    // Above the sea floor the background is black, its alpha scaled by the colour's.
    const std::vector<PoolRect> above = drawSatellite(Position(1000, 1000, 6), 1.0f, 1.0f, Color(255, 255, 255, 128));
    EXPECT_EQ(above[0].color, Color(0, 0, 0, 128));
    // Underground, on floor 16 or at an invalid camera: the background alone.
    for (const Position& camera : { Position(1000, 1000, 8), Position(1000, 1000, 16), Position(65535, 1000, 7) })
        EXPECT_EQ(drawSatellite(camera, 1.0f).size(), 1u) << camera.toString();

    g_satelliteMap.clear();
    EXPECT_TRUE(drawSatellite(Position(1000, 1000, 7), 1.0f).empty()) << "an empty map draws nothing";
}

TEST_F(SatelliteMapTest, AChunkThatFailsIsLoggedOnceAndNeverRetried)
{
    ChunkWriter::Bmp small;
    small.width = small.height = 256;
    chunkFile("satellite-32-31-31-7-.bmp.lzma", ChunkWriter::chunk(ChunkWriter::bmp(small, [](int, int) { return 0xFFFFFFFFu; })));
    chunkFile("satellite-32-32-31-7-.bmp.lzma", "not an lzma chunk at all, but longer than forty-five bytes");
    chunkFile("minimap-32-31-31-7-.bmp.lzma", "short");
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 3);
    takeLog();

    // The two decode at once: each chunk's lines keep their order, the two
    // chunks' lines may interleave.
    const auto inOrder = [](const std::vector<std::string>& log, const std::string& first, const std::string& second) {
        const auto a = std::find(log.begin(), log.end(), first);
        const auto b = std::find(log.begin(), log.end(), second);
        return a != log.end() && b != log.end() && a < b;
    };
    EXPECT_EQ(drawSatellite(Position(1000, 1000, 7), 1.0f).size(), 1u);
    const std::vector<std::string> failures = takeLog();
    EXPECT_EQ(failures.size(), 4u);
    EXPECT_TRUE(inOrder(failures,
                        "SatelliteMap: chunk '/chunks/satellite-32-31-31-7-.bmp.lzma' has unexpected size 256x256 (expected 512x512), skipping",
                        "SatelliteMap: failed to load chunk '/chunks/satellite-32-31-31-7-.bmp.lzma'"));
    // Its bytes read as a huge dictionary.
    EXPECT_TRUE(inOrder(failures, "SatelliteMap: LZMA decompression error (6)",
                        "SatelliteMap: failed to load chunk '/chunks/satellite-32-32-31-7-.bmp.lzma'"));
    EXPECT_TRUE(g_satelliteMap.findRecord(Kind::Satellite, { 32, 31, 31, 7 })->failed);
    drawSatellite(Position(1000, 1000, 7), 1.0f);
    EXPECT_TRUE(takeLog().empty()) << "never retried";

    EXPECT_EQ(drawMinimapChunks(Position(1000, 1000, 7), 1.0f).size(), 1u);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{ "SatelliteMap: failed to load minimap chunk '/chunks/minimap-32-31-31-7-.bmp.lzma'" }));

    // An unreadable file: listed, then gone before its first draw.
    chunkFile("satellite-32-31-31-6-.bmp.lzma", ChunkWriter::chunk(ChunkWriter::plainBmp(0xFF000000)));
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 4);
    std::filesystem::remove(m_data.path() / "chunks" / "satellite-32-31-31-6-.bmp.lzma");
    takeLog();
    drawSatellite(Position(1000, 1000, 6), 1.0f);
    const std::vector<std::string> log = takeLog();
    const std::string cannotRead = "SatelliteMap: cannot read '/chunks/satellite-32-31-31-6-.bmp.lzma': unable to open file";
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(cannotRead); }), 1);
    const std::string unreadable = "SatelliteMap: failed to load chunk '/chunks/satellite-32-31-31-6-.bmp.lzma'";
    EXPECT_EQ(std::count(log.begin(), log.end(), unreadable), 1);
    const auto read = std::find_if(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(cannotRead); });
    EXPECT_LT(read, std::find(log.begin(), log.end(), unreadable));
}

// New chunks decode off the drawing thread and join a few per draw; the draw
// asks for more frames until the last is in, then stops asking.
TEST_F(SatelliteMapTest, NewChunksArriveOverFramesWithinTheBudget)
{
    std::vector<ChunkKey> keys;
    for (const int y : { 16, 32 })
        for (const int x : { 16, 32, 48 }) {
            chunkFile("satellite-32-" + std::to_string(x) + "-" + std::to_string(y) + "-7-.bmp.lzma",
                      ChunkWriter::chunk(ChunkWriter::plainBmp(0xFF000000u | static_cast<uint32_t>(x * 256 + y))));
            keys.push_back({ 32, x, y, 7 });
        }
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 6);
    const Rect wide(0, 0, 2048, 2048);
    const auto loaded = [&] {
        return std::count_if(keys.begin(), keys.end(), [&](const ChunkKey& key) { return textureOf(Kind::Satellite, key) != nullptr; });
    };
    const auto textured = [] {
        const std::vector<PoolRect> rects = qentest::poolRects(pool());
        return std::count_if(rects.begin(), rects.end(), [](const PoolRect& r) { return r.texture != nullptr; });
    };

    long before = 0;
    int frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        pool().publishFrame();
        pool().resetState();
        g_satelliteMap.drawSatellite(wide, Position(1000, 1000, 7), 1.0f, Color::white, 1.0f);
        const long now = loaded();
        EXPECT_LE(now - before, SatelliteMap::UploadsPerDraw) << "frame " << frames;
        EXPECT_EQ(textured(), now) << "a chunk is drawn once it has its texture";
        EXPECT_EQ(g_satelliteMap.isRedrawRequested(), now < 6) << "frame " << frames;
        before = now;
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (before < 6 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(before, 6);
    EXPECT_GE(frames, 3) << "six chunks at two a frame";

    pool().publishFrame();
    pool().resetState();
    g_satelliteMap.drawSatellite(wide, Position(1000, 1000, 7), 1.0f, Color::white, 1.0f);
    EXPECT_FALSE(g_satelliteMap.isRedrawRequested());
    EXPECT_EQ(textured(), 6);
    EXPECT_TRUE(takeLog().empty());
}

// A decode beside the drawing thread and the processing loop on too few
// cores takes the frame's core: decodes keep two cores free, yet one always runs.
TEST(SatelliteDecodersTest, TwoCoresAreLeftToTheFrame)
{
    for (const auto& [cores, decoders] : { std::pair{ 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 64, 2 } })
        EXPECT_EQ(SatelliteMap::decodersFor(cores), decoders) << cores << " cores";
}

TEST_F(SatelliteMapTest, MinimapChunksDrawTheCameraFloorOnly)
{
    chunkFile("minimap-32-31-31-7-.bmp.lzma", ChunkWriter::chunk(ChunkWriter::plainBmp(0xFF0000FF)));
    chunkFile("minimap-32-31-31-8-.bmp.lzma", ChunkWriter::chunk(ChunkWriter::plainBmp(0xFF00FF00)));
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 2);
    const std::vector<PoolRect> underground = drawMinimapChunks(Position(1000, 1000, 8), 1.0f);
    ASSERT_EQ(underground.size(), 2u);
    EXPECT_EQ(underground[0].color, Color::black);
    EXPECT_EQ(underground[1].texture, textureOf(Kind::Minimap, { 32, 31, 31, 8 }));
    EXPECT_EQ(underground[1].dest, Rect(119, 119, 512, 512));
    EXPECT_TRUE(drawSatellite(Position(1000, 1000, 7), 1.0f).empty()) << "no satellite chunks";
}

TEST(ZoomEasingTest, GeometricWithACubicEaseOut)
{
    struct Case
    {
        float from;
        float to;
        float t;
        float expected;
    };
    const Case cases[] = {
        { 1, 2, 0.5f, std::pow(2.0f, 0.875f) }, { 1, 2, 0, 1 },    { 1, 2, -1, 1 }, { 1, 2, 1, 2 }, { 1, 2, 3, 2 },
        { 4, 0.25f, 0.5f, 4 * std::pow(1 / 16.0f, 0.875f) },       { 0, 2, 0.5f, 0 }, { 0, 2, 1, 2 }, { 1, -2, 0.99f, 1 },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(qen::mapimg::interpolateZoom(c.from, c.to, c.t), c.expected) << c.from << "→" << c.to << " at " << c.t;
    EXPECT_NEAR(qen::mapimg::interpolateZoom(1, 2, 0.5f), 1.834f, 0.001f);
}

} // namespace
