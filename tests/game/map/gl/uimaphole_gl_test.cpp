#include "graphics/gl/glfixture.h"

#include "game/kit/gamescript.h"
#include "game/map/core/map.h"
#include "game/map/widgets/uimap.h"
#include "graphics/shaders/shadermanager.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

const Color MapGreen(0, 200, 0, 255);
const Color InterfaceRed(200, 0, 0, 255);

// A green map pool frame under an interface pool painted red, in which a
// map widget punches its map rect.
class UIMapHoleGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        m_script.emplace();
        g_map.init();
        g_drawPool.get(DrawPoolMap)->resizeFrameBuffer(m_window);
        m_map = std::make_shared<UIMap>();
        m_map->setRect(Rect(40, 30, 102, 82));
        g_dispatcher.poll();
    }

    void TearDown() override
    {
        m_map->destroy();
        m_map.reset();
        g_drawPool.setScreenShader(nullptr);
        g_dispatcher.poll();
        g_map.shutdown();
        m_script.reset();
        WindowPoolFixture::TearDown();
    }

    void drawScene()
    {
        const Rect window(0, 0, m_window.width, m_window.height);
        g_drawPool.preDraw(DrawPoolMap, [&] { g_drawPool.addFilledRect(window, MapGreen); }, nullptr, window, window,
                           Color::black);
        g_drawPool.preDraw(DrawPoolForeground, [&] {
            g_drawPool.addFilledRect(window, InterfaceRed);
            m_map->drawSelf(DrawPoolForeground);
        });
        drawFrame();
    }

    // Each pixel of the rect and of the ring around it.
    testing::AssertionResult showsTheMapOnlyInside(const Rect& inside) const
    {
        const std::vector<int> green{ 0, 200, 0 }, red{ 200, 0, 0 }, black{ 0, 0, 0 };
        for (int y = inside.top() - 3; y <= inside.bottom() + 3; ++y) {
            for (int x = inside.left() - 3; x <= inside.right() + 3; ++x) {
                const bool in = inside.contains(Point(x, y));
                const bool border = !in && x >= inside.left() - 1 && x <= inside.right() + 1 && y >= inside.top() - 1 &&
                                    y <= inside.bottom() + 1;
                const std::vector<int>& want = in ? green : border ? black : red;
                const std::vector<int> got = windowPixel(x, y);
                bool near = true;
                for (size_t k = 0; k < 3; ++k)
                    near = near && std::abs(got[k] - want[k]) <= 1;
                if (!near)
                    return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << got[0] << " " << got[1]
                                                       << " " << got[2] << ", wanted " << want[0] << " " << want[1] << " "
                                                       << want[2];
            }
        }
        return testing::AssertionSuccess();
    }

    std::optional<qentest::GameScript> m_script;
    std::shared_ptr<UIMap> m_map;
};

}

TEST_F(UIMapHoleGlTest, TheMapShowsExactlyInsideTheWidgetsRect)
{
    const Rect inside = m_map->getMapRect();
    ASSERT_EQ(inside, Rect(41, 31, 100, 80));
    drawScene();
    EXPECT_TRUE(showsTheMapOnlyInside(inside));
}

TEST_F(UIMapHoleGlTest, TheHoleSurvivesAScreenShader)
{
    g_shaders.createFragmentShaderFromCode("pass",
                                           "varying vec2 v_TexCoord;\n"
                                           "uniform sampler2D u_Tex0;\n"
                                           "void main() { gl_FragColor = texture2D(u_Tex0, v_TexCoord); }\n",
                                           false);
    g_mainDispatcher.poll();
    const auto shader = g_shaders.getShader("pass");
    ASSERT_TRUE(shader);
    g_drawPool.setScreenShader(shader);
    drawScene();
    EXPECT_TRUE(showsTheMapOnlyInside(m_map->getMapRect()));
    g_shaders.clear();
}
