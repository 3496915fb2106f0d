#include "graphics/gl/glfixture.h"

#include "game/kit/fixturetypes.h"
#include "game/kit/recordingmappool.h"
#include "game/kit/spritewriter.h"
#include "game/creatures/paperdoll.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/shaders/shadermanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"
#include "script/luainterface.h"

#include <memory>
#include <optional>
#include <string>

using namespace qentest;

namespace {

// Paperdolls with real shader programs: creature 1 has colour masks on
// four directions.
class PaperdollShaderGlTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        g_lua.init();
        g_gameHook = GameHook();
        g_gameHook.setClientVersion(FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        g_things.init();
        FixtureTypes types;
        types.creatures.push_back(FixtureType().layers(2).patterns(4).sprites({ 1, 1, 1, 1, 1, 1, 1, 1 }));
        writeDiskFile(m_data.path() / "fixtures.dat", types.dat());
        writeDiskFile(m_data.path() / "fixtures.spr", sprFile(1, { SprPixels().solid(0, 1024, { 200, 0, 0, 255 }).bytes() }));
        ASSERT_TRUE(g_things.loadDat("/fixtures.dat"));
        ASSERT_TRUE(g_sprites.loadSpr("/fixtures"));
        g_shaders.init();
        g_shaders.createFragmentShaderFromCode("glow", "void main() { gl_FragColor = vec4(1.0); }", false);
        m_glow = g_shaders.getShader("glow");
        ASSERT_NE(m_glow, nullptr);
        m_pool.emplace();
        m_paperdoll = std::make_shared<Paperdoll>(1, 1);
        m_paperdoll->setThingType(g_things.getThingType(1, ThingCategoryCreature));
    }
    void TearDown() override
    {
        m_paperdoll.reset();
        m_pool.reset();
        m_glow.reset();
        g_shaders.terminate();
        g_sprites.unload();
        g_things.clear();
        g_gameHook = GameHook();
        g_lua.terminate();
        g_mainDispatcher.poll();
        g_resources.terminate();
        g_painter->refreshState();
        GlFixture::TearDown();
    }

    TempDir m_data;
    std::shared_ptr<PainterShaderProgram> m_glow;
    std::optional<RecordingMapPool> m_pool;
    PaperdollPtr m_paperdoll;
};

TEST_F(PaperdollShaderGlTest, AShaderNameIsLookedUpOnceAndClearedByAnUnknownOne)
{
    m_paperdoll->setShader("glow");
    EXPECT_EQ(m_paperdoll->getShader(), m_glow);
    const PaperdollPtr copy = m_paperdoll->clone();
    EXPECT_EQ(copy->getShader(), m_glow);

    LogCapture log;
    copy->setShader("no such shader");
    EXPECT_EQ(copy->getShader(), nullptr);
    EXPECT_EQ(m_paperdoll->getShader(), m_glow);
    m_paperdoll->setShader("");
    EXPECT_EQ(m_paperdoll->getShader(), nullptr);
    EXPECT_EQ(log.text(), "");
}

TEST_F(PaperdollShaderGlTest, TheShaderTakesEachPictureButNotTheMasks)
{
    m_paperdoll->setShader("glow");
    m_paperdoll->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
    const auto& adds = m_pool->adds();
    ASSERT_EQ(adds.size(), 6u);
    EXPECT_EQ(adds[0].program, m_glow.get());
    EXPECT_EQ(adds[1].program, m_glow.get());
    for (size_t k = 2; k < adds.size(); ++k)
        EXPECT_EQ(adds[k].program, nullptr) << k;

    // Without one the pool's own program draws.
    m_pool->clear();
    m_paperdoll->setShader("");
    m_paperdoll->draw(Point(64, 64), 0, false, true, true, Color::white, nullptr);
    for (const auto& add : m_pool->adds())
        EXPECT_EQ(add.program, nullptr);
}

} // namespace
