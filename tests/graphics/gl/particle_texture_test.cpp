#include "graphics/gl/glfixture.h"
#include "graphics/imagefixtures.h"
#include "graphics/particles/particlemanager.h"
#include "graphics/textures/texturemanager.h"
#include "resources/resourcemanager.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

using namespace fixtures;

namespace {

class ParticleTextureGlTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        m_root = std::filesystem::temp_directory_path() / ("qen-particles-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root);
        g_resources.init("test");
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string(), true));
    }

    void TearDown() override
    {
        g_particles.terminate();
        g_textures.terminate();
        g_textures.init();
        g_mainDispatcher.poll();
        g_resources.terminate();
        std::filesystem::remove_all(m_root);
        GlFixture::TearDown();
    }

    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(m_root / name, std::ios::binary | std::ios::trunc) << content;
    }

    void writeTexture(const std::string& name) const
    {
        const Bytes png = rgbaPng(4, 4, solid(4, 4, 0xFF0000FFu));
        write(name, std::string(png.begin(), png.end()));
    }

private:
    std::filesystem::path m_root;
};

}

TEST_F(ParticleTextureGlTest, TextureStepsRunOnTheGlThread)
{
    writeTexture("here.png");
    writeTexture("there.png");
    write("here.kvps", "Particle\n  name: here\n  texture: /here\n");
    write("there.kvps", "Particle\n  name: there\n  texture: /there\n");

    // On the GL thread the texture is uploaded while the file is read.
    ASSERT_TRUE(g_particles.importParticle("/here"));
    const TexturePtr here = g_particles.getParticleType("here")->texture;
    ASSERT_TRUE(here);
    EXPECT_NE(here->getId(), 0u);
    EXPECT_TRUE(here->isSmooth());
    EXPECT_EQ(here->hasMipmaps(), glGenerateMipmap != nullptr);

    // Elsewhere the steps wait for the main dispatcher, holding the texture.
    bool imported = false;
    std::thread([&] { imported = g_particles.importParticle("/there"); }).join();
    ASSERT_TRUE(imported);
    const TexturePtr there = g_particles.getParticleType("there")->texture;
    ASSERT_TRUE(there);
    EXPECT_EQ(there->getId(), 0u);
    g_particles.terminate();
    g_mainDispatcher.poll();
    EXPECT_NE(there->getId(), 0u);
    EXPECT_TRUE(there->isSmooth());
    EXPECT_EQ(there->hasMipmaps(), glGenerateMipmap != nullptr);
}
