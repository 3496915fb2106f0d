#include "graphics/gl/glfixture.h"

#include "graphics/textures/apngcodec.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"
#include "resources/resourcemanager.h"
#include "script/api/ui/uiapi.h"
#include "script/luainterface.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

// Widgets drawn through the Foreground pool into the window, with their
// image files in a temporary folder that the file system searches.
class WidgetDrawGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-widgetdraw-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        g_resources.init("test");
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string(), true));
        g_lua.init();
        script::registerUiApi();
        g_ui.init();
    }

    void TearDown() override
    {
        for (const auto& widget : m_widgets)
            if (!widget->isDestroyed())
                widget->destroy();
        m_widgets.clear();
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
        g_resources.terminate();
        std::filesystem::remove_all(m_root);
        WindowPoolFixture::TearDown();
    }

    // A PNG whose pixel (x, y) is colour(x, y), as RGBA bytes.
    template<typename F>
    void writePng(const std::string& name, int width, int height, F colour)
    {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    pixels.push_back(static_cast<uint8_t>(colour(x, y) >> shift));
        std::ostringstream out;
        encodePng(out, width, height, 4, pixels.data());
        std::ofstream(m_root / name, std::ios::binary) << out.str();
    }

    UIWidgetPtr widget(const Rect& rect, const std::string& keys)
    {
        auto made = std::make_shared<UIWidget>();
        m_widgets.push_back(made);
        made->setRect(rect);
        std::istringstream in("W\n" + keys);
        made->applyStyle(KVMLDocument::parse(in, "/test.kvui")->children().front());
        return made;
    }

    std::filesystem::path m_root;
    std::vector<UIWidgetPtr> m_widgets;
};

constexpr uint32_t Red = 0xFF0000FF;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t White = 0xFFFFFFFF;

}

TEST_F(WidgetDrawGlTest, BackgroundBorderNineSlicesAndIconReachTheWindow)
{
    // 12 × 12, borders of 4: white corners, green edges, a red centre.
    writePng("slices.png", 12, 12, [](int x, int y) {
        const bool edgeX = x < 4 || x >= 8;
        const bool edgeY = y < 4 || y >= 8;
        return edgeX && edgeY ? White : edgeX || edgeY ? Green : Red;
    });
    writePng("icon.png", 8, 8, [](int, int) { return 0xFF00FFFFu; });

    auto root = widget(Rect(0, 0, m_window.width, m_window.height), "");
    auto window = widget(Rect(20, 20, 100, 60), "  background-color: #ff0000ff\n  border-width: 3\n  border-color: #0000ffff\n");
    auto sliced = widget(Rect(200, 20, 40, 40), "  image-source: /slices.png\n  image-border: 4\n");
    auto icon = widget(Rect(300, 20, 40, 40), "  icon: /icon.png\n");
    for (const auto& child : { window, sliced, icon })
        root->addChild(child);
    g_dispatcher.poll();

    g_drawPool.preDraw(DrawPoolForeground, [&] { root->draw(root->getRect(), DrawPoolForeground); });
    drawFrame();

    EXPECT_TRUE(near(windowPixel(60, 50), { 255, 0, 0 }));
    for (const auto& [x, y] : { std::pair{ 21, 50 }, { 118, 50 }, { 60, 21 }, { 60, 78 } })
        EXPECT_TRUE(near(windowPixel(x, y), { 0, 0, 255 })) << x << "," << y;
    EXPECT_TRUE(near(windowPixel(60, 23), { 255, 0, 0 }));

    EXPECT_TRUE(near(windowPixel(201, 21), { 255, 255, 255 }));
    EXPECT_TRUE(near(windowPixel(238, 58), { 255, 255, 255 }));
    EXPECT_TRUE(near(windowPixel(220, 21), { 0, 255, 0 }));
    EXPECT_TRUE(near(windowPixel(238, 40), { 0, 255, 0 }));
    EXPECT_TRUE(near(windowPixel(220, 40), { 255, 0, 0 }));

    // Centred: columns 316..323, rows 36..43.
    EXPECT_TRUE(near(windowPixel(316, 36), { 255, 255, 0 }));
    EXPECT_TRUE(near(windowPixel(323, 43), { 255, 255, 0 }));
    EXPECT_TRUE(near(windowPixel(315, 39), { 0, 0, 0 }));
    EXPECT_TRUE(near(windowPixel(324, 39), { 0, 0, 0 }));
}
