#include "glfixture.h"

#include "app/core/graphicalapplication.h"
#include "app/core/threadpool.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/framebuffer.h"
#include "graphics/graphicshooks.h"
#include "graphics/imagefixtures.h"
#include "graphics/shaders/shadersources.h"
#include "resources/resourcemanager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readDisk(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture of a file the worker pool wrote.
ImagePtr readPng(const fs::path& path)
{
    g_threadPool->wait();
    const std::string bytes = readDisk(path);
    return Image::loadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
}

// A virtual file system whose write directory is a fresh folder; the
// worker pool's screenshots are finished before it goes.
struct WriteDir
{
    WriteDir() : path(fs::temp_directory_path() / ("qen-write-" + std::to_string(::getpid())))
    {
        fs::create_directories(path);
        g_resources.init("test");
        g_resources.setWriteDir(path.string());
    }
    ~WriteDir()
    {
        g_threadPool->wait();
        g_resources.terminate();
        fs::remove_all(path);
    }
    const fs::path path;
};

class FrameBufferTest : public GlFixture
{
protected:

    // Bound to the fixture's target, as the window would be.
    static void bindTarget(GLuint target) { glBindFramebuffer(GL_FRAMEBUFFER, target); }

    WriteDir m_write;
    const fs::path& m_writeDir{ m_write.path };
};

TEST_F(FrameBufferTest, BindsNestAndGiveTheirTargetBack)
{
    FrameBuffer unsized;
    unsized.bind(); // before its first size: nothing at all
    unsized.draw();
    EXPECT_EQ(FrameBuffer::getBoundFbo(), 0u);
    EXPECT_EQ(g_painter->getResolution(), Size(Width, Height));

    FrameBuffer a;
    FrameBuffer b;
    EXPECT_TRUE(a.resize(Size(64, 32)));
    const TexturePtr first = a.getTexture();
    EXPECT_FALSE(a.resize(Size(64, 32)));
    EXPECT_EQ(a.getTexture(), first);
    EXPECT_TRUE(b.resize(Size(16, 16)));
    const uint64_t projection = g_painter->getProjectionMatrix().hash();

    a.bind();
    EXPECT_EQ(g_painter->getResolution(), Size(64, 32));
    b.bind();
    EXPECT_EQ(g_painter->getResolution(), Size(16, 16));
    EXPECT_EQ(FrameBuffer::getBoundFbo(), b.getFboId());
    b.release();
    EXPECT_EQ(FrameBuffer::getBoundFbo(), a.getFboId());
    a.release();
    EXPECT_EQ(FrameBuffer::getBoundFbo(), 0u);
    EXPECT_EQ(g_painter->getResolution(), Size(Width, Height));
    EXPECT_EQ(g_painter->getProjectionMatrix().hash(), projection);
    bindTarget(m_target);
}

TEST_F(FrameBufferTest, PrepareFlipsAndClears)
{
    FrameBuffer fb;
    fb.resize(Size(40, 20));
    fb.prepare(Rect(), Rect());
    const float* tex = fb.getDrawCoords().getTextureCoordArray().vertices();
    EXPECT_EQ(std::vector<float>(tex, tex + 12), (std::vector<float>{ 0, 0, 40, 0, 0, 20, 0, 20, 40, 0, 40, 20 }));
    fb.prepare(Rect(), Rect(), Color(0u), 1);
    EXPECT_EQ(fb.getDrawCoords().getTextureCoordArray().vertices()[0], 40.0f);
    fb.prepare(Rect(), Rect(), Color(0u), 2);
    EXPECT_EQ(fb.getDrawCoords().getTextureCoordArray().vertices()[1], 20.0f);

    // Cleared with glClear when transparent, with a red quad otherwise.
    auto clearedTo = [&](const Color& color) {
        fb.prepare(Rect(), Rect(), color);
        fb.bind();
        uint8_t rgba[4] = {};
        glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        fb.release();
        return std::vector<int>{ rgba[0], rgba[1], rgba[2], rgba[3] };
    };
    EXPECT_TRUE(near(clearedTo(Color(0xFF0000FFu)), { 255, 0, 0, 255 }));
    EXPECT_TRUE(near(clearedTo(Color(0u)), { 0, 0, 0, 0 }));

    // Drawn into its parent, right way up.
    fb.prepare(Rect(), Rect(), Color(0xFF0000FFu));
    fb.bind();
    g_painter->setColor(Color(0xFF00FF00u));
    CoordsBuffer top;
    top.addRect(Rect(0, 0, 40, 5));
    g_painter->drawCoords(top);
    fb.release();
    bindTarget(m_target);
    fb.prepare(Rect(100, 100, 40, 20), Rect());
    g_painter->setColor(Color(0xFFFFFFFFu));
    fb.draw();
    EXPECT_TRUE(near(pixel(110, 101), { 0, 255, 0 }));
    EXPECT_TRUE(near(pixel(110, 115), { 255, 0, 0 }));
}

TEST_F(FrameBufferTest, ScreenshotsTrimAndWriteUprightOpaquePngs)
{
    auto fb = std::make_shared<FrameBuffer>();
    fb->resize(Size(300, 200));
    fb->prepare(Rect(), Rect(), Color(0x400000FFu)); // translucent red
    fb->bind();
    g_painter->setColor(Color(0xFF00FF00u));
    CoordsBuffer top;
    top.addRect(Rect(0, 0, 300, 40));
    g_painter->drawCoords(top);
    fb->release();
    bindTarget(m_target);

    fixtures::LogCapture log;
    fb->doScreenshot("", 30, 30); // posts nothing
    fb->doScreenshot("shot.png", 30, 30);
    const auto image = readPng(m_writeDir / "shot.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), Size(270, 170));
    for (size_t i = 3; i < image->getPixels().size(); i += 4)
        ASSERT_EQ(image->getPixels()[i], 255);
    // Rows 20 .. 189 of the buffer: its first rows are green, its last the
    // quarter-opaque red clear colour blended over nothing.
    EXPECT_EQ(image->getPixels()[1], 255);
    EXPECT_NEAR(image->getPixels()[(169 * 270) * 4], 64, 1);

    fb->doScreenshot("big.png", 300, 10);
    g_threadPool->wait();
    EXPECT_TRUE(log.contains("Can't do map screenshot: "));
    EXPECT_FALSE(fs::exists(m_writeDir / "big.png"));
}

TEST_F(FrameBufferTest, AnIncompleteFrameBufferWarnsAndStaysUsable)
{
    fixtures::LogCapture log;
    FrameBuffer fb;
    EXPECT_TRUE(fb.resize(Size(0, 0)));
    EXPECT_TRUE(log.contains("Unable to setup framebuffer object"));
    fb.bind();
    fb.release();
    fb.prepare(Rect(), Rect());
    fb.draw();
    bindTarget(m_target);
}

// The pools replayed into the window, with a write directory for screenshots.
class PoolFrameTest : public WindowPoolFixture
{
protected:
    static void frame(const std::function<void()>& f)
    {
        g_drawPool.preDraw(DrawPoolForeground, f);
        drawFrame();
    }

    WriteDir m_write;
    const fs::path& m_writeDir{ m_write.path };
};

TEST_F(PoolFrameTest, ScreenShaderZeroViewportAndDiscardedFrames)
{
    frame([] { g_drawPool.addFilledRect(Rect(0, 0, 50, 50), Color(0xFF0000FFu)); });
    EXPECT_TRUE(near(windowPixel(10, 10), { 255, 0, 0 }));

    // Discarded (unchanged within its period): the frame buffer keeps its image.
    clearAll(0, 0, 0, 0);
    frame([] { g_drawPool.addFilledRect(Rect(0, 0, 50, 50), Color(0xFF0000FFu)); });
    EXPECT_FALSE(g_drawPool.get(DrawPoolForeground)->isFrameReady());
    EXPECT_TRUE(near(windowPixel(10, 10), { 255, 0, 0 }));

    // An inverting screen shader post-processes the whole window.
    auto invert = std::make_shared<PainterShaderProgram>();
    ASSERT_TRUE(invert->addShaderFromSourceCode(Shader::Vertex, std::string(shadersources::BuiltinVertexPartOne) +
                                                                    shadersources::BuiltinVertexPartTwo));
    ASSERT_TRUE(invert->addShaderFromSourceCode(
        Shader::Fragment, "varying mediump vec2 v_TexCoord; uniform sampler2D u_Tex0;\n"
                          "void main() { vec4 c = texture2D(u_Tex0, v_TexCoord); gl_FragColor = vec4(1.0 - c.rgb, 1.0); }"));
    ASSERT_TRUE(invert->link());
    g_drawPool.setScreenShader(invert);
    g_drawPool.get(DrawPoolForeground)->repaint();
    frame([] { g_drawPool.addFilledRect(Rect(0, 0, 50, 50), Color(0xFF0000FFu)); });
    EXPECT_TRUE(near(windowPixel(10, 10), { 0, 255, 255 }));
    EXPECT_TRUE(near(windowPixel(100, 100), { 255, 255, 255 }));

    // With a zero viewport the pools go straight to the window.
    g_graphics.resize(Size(0, 0));
    clearAll(0, 0, 0, 0);
    g_drawPool.draw();
    g_graphics.resize(m_window);
    g_drawPool.setScreenShader(nullptr);
    g_painter->refreshState();
}

TEST_F(PoolFrameTest, AtlasOrNotThePicturesAreTheSame)
{
    std::vector<TexturePtr> textures;
    for (int i = 0; i < 200; ++i) {
        const uint32_t rgba = 0xFF000000u | static_cast<uint32_t>(i * 1237 % 0xFFFFFF);
        std::vector<uint32_t> pixels(16 * 16, rgba);
        auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(16, 16), 4, reinterpret_cast<uint8_t*>(pixels.data())));
        texture->applyParameters();
        textures.push_back(texture);
    }
    auto scene = [&] {
        for (int i = 0; i < 200; ++i)
            g_drawPool.addTexturedRect(Rect((i % 20) * 20, (i / 20) * 20, 16, 16), textures[static_cast<size_t>(i)], Rect(0, 0, 16, 16));
    };
    auto snapshot = [&] {
        std::vector<uint8_t> pixels(400 * 200 * 4);
        glReadPixels(0, m_window.height - 200, 400, 200, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    GlCounters::reset();
    frame(scene);
    const uint64_t directCalls = GlCounters::get().drawCalls;
    const auto direct = snapshot();
    EXPECT_NE(g_drawPool.getStats().find("fg=size=2048x2048 cached=200"), std::string::npos) << g_drawPool.getStats();

    g_drawPool.get(DrawPoolForeground)->repaint();
    clearAll(0, 0, 0, 0);
    GlCounters::reset();
    frame(scene);
    const uint64_t atlasCalls = GlCounters::get().drawCalls;
    const auto fromAtlas = snapshot();
    ASSERT_EQ(direct.size(), fromAtlas.size());
    size_t differing = 0;
    for (size_t i = 0; i < direct.size(); ++i)
        differing += std::abs(int(direct[i]) - int(fromAtlas[i])) > 1;
    EXPECT_EQ(differing, 0u);
    EXPECT_LT(atlasCalls, directCalls);
}

TEST_F(PoolFrameTest, WindowScreenshots)
{
    GraphicalServices services;
    connectGraphicsHooks(services);
    g_app.setGraphicalServices(services);
    fixtures::LogCapture log;
    frame([] { g_drawPool.addFilledRect(Rect(0, 0, 50, 50), Color(0xFF0000FFu)); });
    g_app.doScreenshot("");
    g_app.doScreenshot("second.png");
    ASSERT_TRUE(readPng(m_writeDir / "screenshot.png"));
    const auto image = readPng(m_writeDir / "second.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getSize(), m_window);
    EXPECT_EQ(image->getPixels()[0], 255); // top-left is the red rect: upright
    EXPECT_EQ(image->getPixels()[3], 255); // opaque

    g_app.doScreenshot("/missing/folder/x.png");
    g_threadPool->wait();
    EXPECT_TRUE(log.contains("Can't do screenshot: failed to create file '/missing/folder/x.png': "));
    g_graphics.resize(Size(0, 0));
    g_app.doScreenshot("empty.png");
    g_graphics.resize(m_window);
    g_threadPool->wait();
    EXPECT_TRUE(log.contains("Can't do screenshot: failed to save PNG: invalid image"));
    EXPECT_FALSE(fs::exists(m_writeDir / "empty.png"));
    g_app.setGraphicalServices(GraphicalServices());
}
