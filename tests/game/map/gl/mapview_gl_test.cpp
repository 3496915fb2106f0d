#include "graphics/gl/glfixture.h"

#include "game/map/core/map.h"
#include "game/map/view/mapview.h"
#include "graphics/painter/framebuffer.h"
#include "graphics/shaders/shadermanager.h"

#include <memory>
#include <thread>

namespace {

constexpr const char* MapFragment =
    "uniform float u_MapZoom; uniform vec2 u_WalkOffset; uniform vec2 u_MapCenterCoord; uniform vec2 u_MapGlobalCoord;\n"
    "void main() { gl_FragColor = vec4(u_MapZoom, u_WalkOffset.x + u_MapCenterCoord.x, u_WalkOffset.y + u_MapCenterCoord.y,\n"
    "                                   u_MapGlobalCoord.x + u_MapGlobalCoord.y); }\n";

// A view over g_map with the real draw pools and two map shaders, "a" and
// "b"; the clock moves only when told.
class MapViewGlTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_drawPool.init(32);
        g_shaders.init();
        for (const char* name : { "a", "b" }) {
            g_shaders.createFragmentShaderFromCode(name, MapFragment, false);
            g_shaders.setupMapShader(name);
        }
        g_mainDispatcher.poll();
        ASSERT_TRUE(g_shaders.getShader("a"));
        g_map.init();
        m_view = std::make_shared<MapView>();
    }
    void TearDown() override
    {
        m_view.reset();
        g_map.shutdown();
        g_shaders.terminate();
        g_drawPool.terminate();
        g_mainDispatcher.poll();
        g_painter->resetShaderProgram();
        g_painter->resetOpacity();
        advanceTo(0);
        GlFixture::TearDown();
    }

    // Posted from another thread, so it waits for a main-thread poll.
    static void fromProcessingThread(const std::function<void()>& call) { std::thread(call).join(); }

    void advanceTo(int64_t ms)
    {
        g_clock.pinForTesting(StartMicros + ms * 1000);
        g_clock.update();
    }

    // The painter's shader and opacity for one draw of the map pool.
    std::pair<PainterShaderProgram*, float> drawn()
    {
        m_view->beginShaderDraw();
        const std::pair<PainterShaderProgram*, float> result{ g_painter->getShaderProgram(), g_painter->getOpacity() };
        m_view->endShaderDraw();
        EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
        EXPECT_EQ(g_painter->getOpacity(), 1.0f);
        return result;
    }

    std::shared_ptr<MapView> m_view;
};

TEST_F(MapViewGlTest, ShadersSwitchOnTheMainThreadAndFadeOnTheClock)
{
    const auto a = g_shaders.getShader("a");
    const auto b = g_shaders.getShader("b");

    fromProcessingThread([&] { m_view->setShader("a", 0, 0); });
    EXPECT_EQ(m_view->getShader(), nullptr);
    g_mainDispatcher.poll();
    EXPECT_EQ(m_view->getShader(), a);
    EXPECT_FALSE(m_view->isSwitchingShader());
    EXPECT_EQ(drawn(), std::make_pair(a.get(), 1.0f));

    // Out over one second, then b.
    advanceTo(100);
    fromProcessingThread([&] { m_view->setShader("b", 0, 1.0f); });
    g_mainDispatcher.poll();
    EXPECT_TRUE(m_view->isSwitchingShader());
    EXPECT_EQ(m_view->getNextShader(), b);
    advanceTo(350);
    EXPECT_EQ(drawn(), std::make_pair(a.get(), 0.75f));
    advanceTo(1101);
    EXPECT_EQ(drawn(), std::make_pair(b.get(), 0.0f));
    EXPECT_FALSE(m_view->isSwitchingShader());
    EXPECT_EQ(m_view->getShader(), b);

    // In over two seconds, at once without a fade-out.
    m_view->setShader("a", 2.0f, 0);
    EXPECT_EQ(m_view->getShader(), a);
    advanceTo(1601);
    EXPECT_EQ(drawn(), std::make_pair(a.get(), 0.25f));
    advanceTo(4000);
    EXPECT_EQ(drawn(), std::make_pair(a.get(), 1.0f));

    // The same name restarts nothing.
    m_view->setShader("a", 2.0f, 0);
    EXPECT_EQ(drawn(), std::make_pair(a.get(), 1.0f));

    // An unknown name fades the shader out to none; without a shader it is
    // ignored.
    m_view->setShader("nothing", 0, 0.5f);
    EXPECT_TRUE(m_view->isSwitchingShader());
    EXPECT_EQ(m_view->getNextShader(), nullptr);
    advanceTo(4501);
    EXPECT_EQ(drawn().first, nullptr);
    EXPECT_EQ(m_view->getShader(), nullptr);
    m_view->setShader("nothing", 0, 0.5f);
    EXPECT_FALSE(m_view->isSwitchingShader());
    EXPECT_EQ(drawn(), std::make_pair(static_cast<PainterShaderProgram*>(nullptr), 1.0f));
}

TEST_F(MapViewGlTest, TheShaderChoiceSetsTheMapUniforms)
{
    m_view->setVisibleDimension({ 15, 11 });
    m_view->setCameraPosition({ 100, 100, 7 });
    m_view->setShader("a", 0, 0);
    const auto program = m_view->getShader();
    ASSERT_TRUE(program);

    // The camera has walked two east and one north since the shader began.
    const Position camera(102, 99, 7);
    m_view->captureShaderFrame(Rect(32, 32, 480, 352), camera);
    m_view->beginShaderDraw();
    const auto read = [&](const char* name, int count) {
        float values[2] = {};
        glGetUniformfv(program->getProgramId(), glGetUniformLocation(program->getProgramId(), name), values);
        return std::vector<float>(values, values + count);
    };
    // Buffer 576 x 448, drawn 18 x 14, centre offset (8, 6), tile 32.
    const float w = 576.0f;
    const float h = 448.0f;
    EXPECT_EQ(read("u_MapCenterCoord", 2), (std::vector<float>{ (32 + 511) / 2.0f / w, 1.0f - (32 + 383) / 2.0f / h }));
    EXPECT_EQ(read("u_MapGlobalCoord", 2), (std::vector<float>{ (102 - 9) * 32 / h, (7 - 99) * 32 / h }));
    EXPECT_EQ(read("u_MapZoom", 1), std::vector<float>{ 1.0f });
    EXPECT_EQ(read("u_WalkOffset", 2), (std::vector<float>{ (2 + 8) * 32 / w, -(-1 + 6) * 32 / h }));
    m_view->endShaderDraw();
}

TEST_F(MapViewGlTest, EachReplayedFrameSetsTheUniformsOfItsOwnCamera)
{
    m_view->setVisibleDimension({ 15, 11 });
    g_mainDispatcher.poll();
    m_view->setShader("a", 0, 0);
    const auto program = m_view->getShader();
    ASSERT_TRUE(program);
    DrawPool& pool = *g_drawPool.get(DrawPoolMap);
    const Rect rect(0, 0, 480, 352);
    // The map pool's frame with the view's events, as the map pass adds them.
    const auto build = [&](const Position& camera) {
        m_view->setCameraPosition(camera);
        m_view->updateRect(rect);
        g_drawPool.select(DrawPoolMap);
        pool.resetState();
        m_view->registerEvents();
        // Something of the camera's, or an unchanged frame is not drawn again.
        g_drawPool.addFilledRect(Rect(camera.x, camera.y, 4, 4), Color::white);
        pool.publishFrame();
        g_drawPool.resetSelectedPool();
    };
    const auto globalCoord = [&] {
        float values[2] = {};
        glGetUniformfv(program->getProgramId(), glGetUniformLocation(program->getProgramId(), "u_MapGlobalCoord"), values);
        return std::vector<float>(values, values + 2);
    };
    const auto expected = [&](const Position& camera) {
        const MapView::ShaderUniforms uniforms = m_view->computeShaderUniforms(m_view->getPlacement().srcRect, camera);
        return std::vector<float>{ uniforms.globalX, uniforms.globalY };
    };

    for (const Position& camera : { Position(100, 100, 7), Position(103, 98, 7), Position(90, 120, 7) }) {
        build(camera);
        g_drawPool.draw();
        EXPECT_EQ(globalCoord(), expected(camera)) << camera.x << "," << camera.y;
        EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
    }

    // A view gone before its frame is drawn leaves the painter as it was.
    build(Position(100, 100, 7));
    m_view.reset();
    g_drawPool.draw();
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
}

TEST_F(MapViewGlTest, AntialiasingSwitchesTheFrameBufferSmoothingOnTheMainThread)
{
    m_view->setVisibleDimension({ 15, 11 });
    FrameBuffer* frameBuffer = g_drawPool.get(DrawPoolMap)->getOwnFrameBuffer();
    ASSERT_TRUE(frameBuffer->getTexture());
    EXPECT_EQ(frameBuffer->getSize(), Size(576, 448));
    fromProcessingThread([&] { m_view->setAntiAliasingMode(Kvc::AntialiasingNone); });
    g_mainDispatcher.poll();
    EXPECT_FALSE(frameBuffer->getTexture()->isSmooth());

    fromProcessingThread([&] { m_view->setAntiAliasingMode(Kvc::AntialiasingEnabled); });
    EXPECT_FALSE(frameBuffer->getTexture()->isSmooth());
    g_mainDispatcher.poll();
    EXPECT_TRUE(frameBuffer->getTexture()->isSmooth());

    // Smooth retro doubles the buffer, which keeps the smoothing.
    fromProcessingThread([&] { m_view->setAntiAliasingMode(Kvc::AntialiasingSmoothRetro); });
    g_mainDispatcher.poll();
    EXPECT_EQ(frameBuffer->getSize(), Size(1152, 896));
    EXPECT_TRUE(frameBuffer->getTexture()->isSmooth());
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, frameBuffer->getTexture()->getId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    g_painter->refreshState();
    EXPECT_EQ(filter, GL_LINEAR);
}

} // namespace
