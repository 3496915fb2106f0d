#include "graphics/gl/glfixture.h"

#include "game/base/gameconfig.h"
#include "game/kit/chunkwriter.h"
#include "game/kit/gamescript.h"
#include "game/map/gl/minimapscene.h"
#include "game/map/gl/referencepicture.h"
#include "game/map/minimap/minimap.h"
#include "game/map/minimap/satellitemap.h"
#include "game/map/widgets/uiminimap.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using qentest::ChunkWriter;

class UIMinimapGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        g_gameConfig = GameConfig();
        g_minimap.init();
        m_script.emplace();
        m_minimap = std::make_shared<UIMinimap>();
        m_minimap->setRect(Rect(16, 16, 128, 128));
        m_minimap->setSmoothZoom(false);
    }
    void TearDown() override
    {
        m_minimap->destroy();
        m_minimap.reset();
        g_dispatcher.poll();
        g_satelliteMap.clear();
        g_minimap.clean();
        m_script.reset();
        g_resources.terminate();
        WindowPoolFixture::TearDown();
    }

    void chunkFile(const std::string& name, const ChunkWriter::Pixel& pixel)
    {
        std::filesystem::create_directories(m_data.path() / "chunks");
        qentest::writeDiskFile(m_data.path() / "chunks" / name, ChunkWriter::chunk(ChunkWriter::bmp(ChunkWriter::Bmp{}, pixel)));
    }

    static ChunkWriter::Pixel plain(uint32_t rgba)
    {
        return [rgba](int, int) { return rgba; };
    }

    // Chunks decode on the worker pool: frames follow until they are in.
    void drawWidget()
    {
        for (int frame = 0; frame < 20000; ++frame) {
            g_drawPool.preDraw(DrawPoolForeground, [&] { m_minimap->drawSelf(DrawPoolForeground); });
            drawFrame();
            if (!m_minimap->isSatelliteMode() || !g_satelliteMap.isRedrawRequested())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    testing::AssertionResult matchesPicture(const std::string& name)
    {
        const ImagePtr expected = referencePicture(name);
        if (!expected || expected->getSize() != Size(160, 160))
            return testing::AssertionFailure() << name << " missing or not 160 × 160";
        return matches(expected->getPixels().data(), expected->getSize());
    }

    qentest::TempDir m_data;
    std::optional<qentest::GameScript> m_script;
    std::shared_ptr<UIMinimap> m_minimap;
};

// The scenes that tests/data/game/map/README.md describes.
TEST_F(UIMinimapGlTest, OverSatelliteChunks)
{
    // RGBA as 0xAABBGGRR.
    chunkFile("satellite-64-30-30-7-.bmp.lzma", plain(0xFFC85A5A));
    chunkFile("satellite-32-15-31-7-.bmp.lzma", plain(0xFF3CA028));
    chunkFile("satellite-32-31-31-7-.bmp.lzma", [](int x, int y) {
        return x >= 8 && x <= 11 && y >= 8 && y <= 11 ? 0xFF00FFFFu : 0xFF2828C8u;
    });
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 3);
    m_minimap->setSatelliteMode(true);
    m_minimap->setCameraPosition(Position(1000, 1000, 7));
    drawWidget();
    EXPECT_TRUE(matchesPicture("satellite_scene.png"));
}

TEST_F(UIMinimapGlTest, OverMinimapBlocks)
{
    paintMinimapScene();
    m_minimap->setColor(Color(10, 20, 30));
    ASSERT_TRUE(m_minimap->setZoom(1));
    m_minimap->setCameraPosition(Position(100, 100, 7));
    drawWidget();
    EXPECT_TRUE(matchesPicture("minimap_scene.png"));
}

} // namespace
