#include "glfixture.h"

#include "graphics/textures/animatedtexture.h"
#include "graphics/imagefixtures.h"
#include "graphics/textures/texturemanager.h"
#include "resources/resourcemanager.h"

#include <utime.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace fixtures;

namespace {

ImagePtr solidImage(int width, int height, uint32_t rgba)
{
    const Bytes pixels = solid(static_cast<uint32_t>(width), static_cast<uint32_t>(height), rgba);
    return std::make_shared<Image>(Size(width, height), 4, pixels.data());
}

GLint parameter(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLint levelWidth(int level)
{
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
}

}

using TextureGlTest = GlFixture;

TEST_F(TextureGlTest, CreateUploadsWithFiltersAndWrap)
{
    auto texture = std::make_shared<Texture>(solidImage(4, 4, 0xFF0000FF));
    const uint64_t before = texture->getHash();
    texture->create();
    ASSERT_NE(texture->getId(), 0u);
    EXPECT_FALSE(texture->hasImage());
    uint64_t hash = uint64_t{ texture->getId() } * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    EXPECT_EQ(texture->getHash(), hash);
    EXPECT_NE(texture->getHash(), before);

    texture->bind();
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    texture->setSmooth(true);
    texture->setRepeat(true);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
    texture->buildHardwareMipmaps();
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);

    // Atlas-cached: a smoothness change leaves the own filters alone and
    // drops the texture from the atlases of the old layer.
    std::vector<std::pair<uint32_t, int>> removed;
    Texture::setAtlasRemoval([&](uint32_t id, int layer) { removed.emplace_back(id, layer); });
    texture->applyParameters();
    texture->setSmooth(false);
    texture->bind();
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(removed, (std::vector<std::pair<uint32_t, int>>{ { texture->getId(), 0 }, { texture->getId(), 1 } }));
    Texture::setAtlasRemoval(nullptr);

    // Nothing to upload: no GL name.
    Texture empty;
    empty.create();
    EXPECT_EQ(empty.getId(), 0u);
    g_painter->refreshState();
}

TEST_F(TextureGlTest, MipmapChainsEndAtOnePixel)
{
    Texture eight(solidImage(8, 8, 0xFFFFFFFF), true);
    eight.create();
    eight.bind();
    EXPECT_EQ(levelWidth(0), 8);
    EXPECT_EQ(levelWidth(3), 1);
    EXPECT_EQ(levelWidth(4), 0);

    Texture one(solidImage(1, 1, 0xFFFFFFFF), true);
    one.create();
    one.bind();
    EXPECT_EQ(levelWidth(0), 1);
    EXPECT_EQ(levelWidth(1), 0);

    // Above the maximum: a name, no pixels, no crash.
    g_graphics.setMaxTextureSizeLimit(4);
    Texture blank(solidImage(8, 8, 0xFFFFFFFF));
    blank.create();
    g_graphics.setMaxTextureSizeLimit(-1);
    EXPECT_NE(blank.getId(), 0u);
    blank.bind();
    EXPECT_EQ(levelWidth(0), 0);
    g_painter->refreshState();
}

TEST_F(TextureGlTest, NamesDroppedOnAWorkerGoAtTheMainPoll)
{
    auto texture = std::make_shared<Texture>(solidImage(2, 2, 0xFFFFFFFF));
    texture->create();
    const GLuint id = texture->getId();
    ASSERT_TRUE(glIsTexture(id));
    std::thread([moved = std::move(texture)]() mutable { moved.reset(); }).join();
    EXPECT_TRUE(glIsTexture(id));
    g_mainDispatcher.poll();
    EXPECT_FALSE(glIsTexture(id));

    // On the main thread the name goes at once.
    auto local = std::make_shared<Texture>(solidImage(2, 2, 0xFFFFFFFF));
    local->create();
    const GLuint localId = local->getId();
    local.reset();
    EXPECT_FALSE(glIsTexture(localId));

    // A smoothness change asked on a worker reaches GL at the main poll.
    auto shared = std::make_shared<Texture>(solidImage(2, 2, 0xFFFFFFFF));
    shared->create();
    std::thread([&] { shared->setSmooth(true); }).join();
    EXPECT_TRUE(shared->isSmooth());
    shared->bind();
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    g_mainDispatcher.poll();
    shared->bind();
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    g_painter->refreshState();
}

class AnimatedTextureGlTest : public GlFixture
{
protected:
    std::shared_ptr<AnimatedTexture> make(std::vector<uint16_t> durations, uint16_t loops)
    {
        std::vector<ImagePtr> images;
        for (size_t i = 0; i < durations.size(); ++i)
            images.push_back(solidImage(1, 1, 0xFF000000u + static_cast<uint32_t>(i)));
        auto texture = std::make_shared<AnimatedTexture>(Size(1, 1), images, std::move(durations), loops);
        texture->create();
        return texture;
    }

    static void advance(int64_t millis)
    {
        s_now += millis * 1000;
        g_clock.pinForTesting(s_now);
        g_clock.update();
    }

    int shown(const AnimatedTexture& texture) const
    {
        for (size_t i = 0; i < texture.getFrameCount(); ++i) {
            if (texture.getFrames()[i]->getId() == texture.getId())
                return static_cast<int>(i);
        }
        return -1;
    }

    static inline int64_t s_now = StartMicros;
};

TEST_F(AnimatedTextureGlTest, SharedAnimationPlaysItsLoops)
{
    const auto texture = make({ 100, 100, 100 }, 2);
    EXPECT_EQ(texture->getId(), 0u);
    texture->update(); // the first update shows frame 0 at once
    std::vector<int> sequence{ shown(*texture) };
    for (int step = 0; step < 8; ++step) {
        advance(100);
        texture->update();
        sequence.push_back(shown(*texture));
    }
    EXPECT_EQ(sequence, (std::vector<int>{ 0, 1, 2, 0, 1, 2, 0, 0, 0 }));
    EXPECT_TRUE(texture->isFinished());
    texture->restart();
    EXPECT_FALSE(texture->isFinished());
    advance(100);
    texture->update();
    EXPECT_EQ(shown(*texture), 1);

    // Endless with a zero duration: a step on every update.
    const auto quick = make({ 0, 0 }, 0);
    quick->update();
    quick->update();
    EXPECT_EQ(shown(*quick), 1);
    quick->update();
    EXPECT_EQ(shown(*quick), 0);
    EXPECT_FALSE(quick->isFinished());
}

TEST_F(AnimatedTextureGlTest, PrivateAnimationsUseTheCallersTimer)
{
    const auto texture = make({ 100, 100, 100 }, 1);
    Timer timer;
    uint32_t index = 2;
    EXPECT_EQ(texture->get(index, timer), texture->getFrames()[2]);
    advance(100);
    EXPECT_EQ(texture->get(index, timer), texture->getFrames()[0]);
    EXPECT_EQ(index, 0u);
    uint32_t outside = 7;
    EXPECT_EQ(texture->get(outside, timer), nullptr);
}

TEST_F(TextureGlTest, LiveReloadReplacesChangedPixels)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("qen-live-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const fs::path file = root / "pic.png";
    auto write = [&](uint32_t rgba) {
        const Bytes png = rgbaPng(1, 1, solid(1, 1, rgba));
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    };
    write(0xFF0000FF);
    g_resources.init("test");
    ASSERT_TRUE(g_resources.addSearchPath(root.string(), true));

    const auto texture = g_textures.getTexture("/pic");
    ASSERT_TRUE(texture);
    texture->create();
    g_textures.liveReload();
    g_textures.liveReload();

    auto readTexel = [&] {
        uint8_t rgba[4] = {};
        texture->bind();
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return std::vector<int>{ rgba[0], rgba[1], rgba[2], rgba[3] };
    };
    EXPECT_EQ(readTexel(), (std::vector<int>{ 255, 0, 0, 255 }));

    write(0xFF00FF00);
    const time_t later = ::time(nullptr) + 10;
    utimbuf times{ later, later };
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    g_clock.pinForTesting(StartMicros + 1'100'000);
    g_clock.update();
    g_mainDispatcher.poll();
    EXPECT_EQ(readTexel(), (std::vector<int>{ 0, 255, 0, 255 }));

    g_textures.terminate();
    g_textures.init();
    g_resources.terminate();
    fs::remove_all(root);
    g_clock.pinForTesting(StartMicros);
    g_clock.update();
    g_painter->refreshState();
}

TEST(TextureDeathTest, UploadOffTheGlThreadAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setenv("QEN_HEADLESS", "1", 1);
            g_window.init();
            g_graphics.init();
            auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(1, 1), 4));
            std::thread([&] { texture->create(); }).join();
        },
        "GL call off the GL thread");
}
