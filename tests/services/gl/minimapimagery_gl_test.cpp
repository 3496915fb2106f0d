#include "graphics/gl/glfixture.h"

#include "game/base/gameconfig.h"
#include "game/kit/datwriter.h"
#include "game/kit/gamescript.h"
#include "game/kit/spritewriter.h"
#include "game/map/gl/referencepicture.h"
#include "game/map/minimap/minimap.h"
#include "game/map/minimap/minimapimagery.h"
#include "game/map/widgets/uiminimap.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"
#include "app/core/threadpool.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"
#include "services/imagery/mapimagery.h"
#include "services/imagery/minimaplink.h"
#include "services/packwriter.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace qentest;

// A minimap widget over a generated pack of floor 7: item 100 shows sprite 1
// in red, item 101 sprite 2 in green.
class MinimapImageryGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        g_gameConfig = GameConfig();
        g_gameHook = GameHook();
        g_gameHook.setClientVersion(772);
        m_script.emplace();
        g_things.init();
        g_minimap.init();
        writeDiskFile(m_data.path() / "things.dat", datFile(1, { 101, 1, 1, 1 }, { plainDatRecord(1), plainDatRecord(2), plainDatRecord(1), plainDatRecord(1), plainDatRecord(1) }));
        writeDiskFile(m_data.path() / "sprites.spr",
                      sprFile(1, { SprPixels().solid(0, 1024, { 200, 30, 30, 255 }).bytes(),
                                   SprPixels().solid(0, 1024, { 30, 200, 30, 255 }).bytes() }));
        ASSERT_TRUE(g_things.loadDat("/things"));
        ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
        g_minimapImagery.install(&imageryForMinimap());
        g_mapImagery.setEnabled(true);

        m_minimap = std::make_shared<UIMinimap>();
        m_minimap->setRect(Rect(16, 16, 128, 128));
        m_minimap->setSmoothZoom(false);
        m_minimap->setColor(Color(128, 128, 128));
        ASSERT_TRUE(m_minimap->setZoom(1));
        m_minimap->setCameraPosition(Position(40, 40, 7));
    }
    void TearDown() override
    {
        m_minimap->destroy();
        m_minimap.reset();
        g_mapImagery.clear();
        g_mapImagery.setEnabled(false);
        g_threadPool->wait();
        g_mainDispatcher.poll();
        g_dispatcher.poll();
        g_minimapImagery.install(nullptr);
        g_minimap.clean();
        g_sprites.unload();
        g_things.clear();
        m_script.reset();
        g_gameHook = GameHook();
        g_resources.terminate();
        WindowPoolFixture::TearDown();
    }

    void drawWidget()
    {
        g_drawPool.preDraw(DrawPoolForeground, [&] { m_minimap->drawSelf(DrawPoolForeground); });
        drawFrame();
    }

    // The imagery's jobs run and their pictures handed to the main thread.
    static void finishJobs()
    {
        g_threadPool->wait();
        g_mainDispatcher.poll();
    }

    testing::AssertionResult matchesPicture(const std::string& name)
    {
        const ImagePtr expected = referencePicture("../../services/" + name);
        if (!expected || expected->getSize() != Size(160, 160))
            return testing::AssertionFailure() << name << " missing or not 160 × 160";
        return matches(expected->getPixels().data(), expected->getSize());
    }

    TempDir m_data;
    std::optional<GameScript> m_script;
    std::shared_ptr<UIMinimap> m_minimap;
};

// The scene that tests/data/services/README.md describes.
TEST_F(MinimapImageryGlTest, PackPictureOverTheClassicBackground)
{
    std::map<int, std::vector<uint16_t>> first;
    for (int y = 14; y <= 17; ++y)
        for (int x = 12; x <= 19; ++x)
            first[y * 64 + x] = { 100 };
    first[40 * 64 + 40] = { 101 };
    first[20 * 64 + 50] = { 100, 101 };
    first[40 * 64 + 8] = { 100 };
    const std::string pack = packFile({ packBlock(0, 0, blockRecord(first)), packBlock(1, 0, blockRecord({ { 30 * 64, { 100 } } })) });
    std::string error;
    ASSERT_TRUE(g_mapImagery.loadFloor(7, pack, error)) << error;

    // The first draw only starts building the sources: the classic minimap.
    drawWidget();
    EXPECT_TRUE(near(windowPixel(30, 30), { 128, 128, 128 }));
    finishJobs();
    // The next asks for the picture; the one after shows it.
    drawWidget();
    finishJobs();
    drawWidget();
    EXPECT_TRUE(matchesPicture("minimap_imagery_scene.png"));
}

} // namespace
