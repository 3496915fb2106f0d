#include "graphics/gl/glfixture.h"

#include "game/kit/gamescript.h"
#include "graphics/painter/coordsbuffer.h"

#include <optional>
#include <string>

namespace {

// Ghost mode from a script: the painter's opacity and the white square it
// draws over black.
class GhostModeGlTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        m_script.emplace();
    }
    void TearDown() override
    {
        m_script.reset();
        g_painter->resetOpacity();
        GlFixture::TearDown();
    }

    static int drawnRed()
    {
        clearAll(0, 0, 0, 0);
        CoordsBuffer square;
        square.addRect(Rect(10, 10, 20, 20));
        g_painter->setColor(Color::white);
        g_painter->drawCoords(square);
        return pixel(15, 15)[0];
    }

    std::optional<qentest::GameScript> m_script;
};

TEST_F(GhostModeGlTest, TheOpacityHoldsUntilTheEndAndNaNChangesNothing)
{
    const struct
    {
        const char* script;
        float opacity;
        int red;
    } cases[] = {
        { "g_map.beginGhostMode(0.5)", 0.5f, 128 },
        { "g_map.beginGhostMode(0)", 0.0f, 0 },
        { "g_map.beginGhostMode(0.25) g_map.endGhostMode()", 1.0f, 255 },
        { "g_map.endGhostMode()", 1.0f, 255 },
        { "g_map.beginGhostMode(0.5) g_map.beginGhostMode(0/0)", 0.5f, 128 },
        { "g_map.beginGhostMode(0/0)", 1.0f, 255 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        g_painter->resetOpacity();
        ASSERT_EQ(m_script->run(c.script), "");
        EXPECT_EQ(g_painter->getOpacity(), c.opacity);
        EXPECT_NEAR(drawnRed(), c.red, 1);
        // The opacity outlives the draw.
        EXPECT_EQ(g_painter->getOpacity(), c.opacity);
    }
}

} // namespace
