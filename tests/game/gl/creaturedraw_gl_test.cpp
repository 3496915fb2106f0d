#include "graphics/gl/glfixture.h"

#include "game/kit/fixturetypes.h"
#include "game/kit/gamescript.h"
#include "game/kit/recordingmappool.h"
#include "game/kit/spritewriter.h"
#include "game/creatures/creature.h"
#include "game/creatures/creaturefactory.h"
#include "game/base/gameconfig.h"
#include "game/base/mapplacement.h"
#include "game/things/sprites/spritemanager.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "graphics/textures/image.h"
#include "graphics/shaders/shadermanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "resources/resourcemanager.h"
#include "resources/resources_support.h"

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

using namespace qentest;

namespace {

constexpr std::array<uint8_t, 4> Red{ 200, 100, 50, 255 };
constexpr std::array<uint8_t, 4> Green{ 0, 200, 0, 255 };
constexpr std::array<uint8_t, 4> Blue{ 0, 0, 200, 255 };
// Red pixels of a mask sprite mark the body.
constexpr std::array<uint8_t, 4> BodyMask{ 255, 0, 0, 255 };

std::string displacement(uint8_t x, uint8_t y)
{
    return { static_cast<char>(x), '\0', static_cast<char>(y), '\0' };
}

// Real programs and textures over fixture types: creature 1 is an outfit
// with one colour mask on 4 directions × 2 y patterns (base, one addon) ×
// 2 mount rows, whose mounted cells are the upper half of sprite 1 in
// (200, 100, 50), the addon the lowest quarter of sprite 2 in green, the
// body mask the top quarter of sprite 3 in the body's red; creature 2 is a mount
// displaced by (8, 8), all of sprite 4 in blue.
template<typename Base>
class CreatureGlFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_data.str(), true));
        m_script.emplace();
        g_gameHook = GameHook();
        g_gameHook.setClientVersion(FixtureTypes::Version);
        g_gameHook.setFeature(Kvc::GameEnhancedAnimations, true);
        g_gameConfig = GameConfig();
        g_things.init();
        FixtureTypes types;
        // Sprites by z, y, x and layer; only the mounted south cells have pixels.
        std::vector<uint32_t> outfit(2 * 2 * 2 * 4, 0);
        const auto at = [](int layer, int z, int y, int x) { return static_cast<size_t>(((z * 2 + y) * 4 + x) * 2 + layer); };
        outfit[at(0, 1, 0, Kvc::South)] = 1;
        outfit[at(0, 1, 1, Kvc::South)] = 2;
        outfit[at(1, 1, 0, Kvc::South)] = 3;
        types.creatures.push_back(FixtureType().layers(2).patterns(4, 2, 2).sprites(outfit));
        types.creatures.push_back(FixtureType().flag(ThingAttrDisplacement, displacement(8, 8)).patterns(4).sprites({ 4, 4, 4, 4 }));
        writeDiskFile(m_data.path() / "fixtures.dat", types.dat());
        writeDiskFile(m_data.path() / "fixtures.spr",
                      sprFile(1, { SprPixels().solid(0, 512, Red).bytes(), SprPixels().solid(768, 256, Green).bytes(),
                                   SprPixels().solid(0, 256, BodyMask).bytes(), SprPixels().solid(0, 1024, Blue).bytes() }));
        ASSERT_TRUE(g_things.loadDat("/fixtures.dat"));
        ASSERT_TRUE(g_sprites.loadSpr("/fixtures"));
        g_shaders.init();
        g_shaders.createFragmentShaderFromCode("glow", "void main() { gl_FragColor = vec4(1.0); }", false);
        g_shaders.createFragmentShaderFromCode("halo", "void main() { gl_FragColor = vec4(1.0); }", true);
        m_glow = g_shaders.getShader("glow");
        m_halo = g_shaders.getShader("halo");
        ASSERT_NE(m_glow, nullptr);
        ASSERT_NE(m_halo, nullptr);
    }
    void TearDown() override
    {
        m_glow.reset();
        m_halo.reset();
        g_shaders.terminate();
        g_sprites.unload();
        g_things.clear();
        g_gameHook = GameHook();
        g_gameConfig = GameConfig();
        m_script.reset();
        g_mainDispatcher.poll();
        g_resources.terminate();
        g_painter->refreshState();
        Base::TearDown();
    }

    static CreaturePtr rider(uint16_t mount = 2)
    {
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(1);
        outfit.setMount(mount);
        outfit.setAddons(1);
        outfit.setBody(39);
        const CreaturePtr creature = createCreatureOfType(1);
        creature->setOutfit(outfit);
        creature->setDirection(Kvc::South);
        return creature;
    }

    TempDir m_data;
    std::optional<GameScript> m_script;
    std::shared_ptr<PainterShaderProgram> m_glow;
    std::shared_ptr<PainterShaderProgram> m_halo;
};

using CreatureGlTest = CreatureGlFixture<GlFixture>;

TEST_F(CreatureGlTest, ShadersTakeTheMountOnceTheLayersOrTheWholeOutfitThroughABuffer)
{
    RecordingMapPool pool;
    const CreaturePtr creature = rider();
    creature->setMountShader("glow");
    creature->draw(Point(100, 100), true, nullptr);
    // The mount, then per y pattern the layer and its four masks.
    ASSERT_EQ(pool.adds().size(), 11u);
    EXPECT_EQ(pool.adds()[0].program, m_glow.get());
    for (size_t k = 1; k < pool.adds().size(); ++k)
        EXPECT_EQ(pool.adds()[k].program, nullptr) << k;

    // A thing shader takes each layer, never a mask nor the mount.
    pool.clear();
    creature->setMountShader("");
    creature->setShader("glow");
    creature->draw(Point(100, 100), true, nullptr);
    ASSERT_EQ(pool.adds().size(), 11u);
    for (size_t k = 0; k < pool.adds().size(); ++k)
        EXPECT_EQ(pool.adds()[k].program, k == 1 || k == 6 ? m_glow.get() : nullptr) << k;

    // One that needs a buffer draws the layers at (F, F) inside a buffer of
    // f = max(2, 1 × 1) × 32 and releases it at the outfit's point less F:
    // the mount's point (92, 92) plus the outfit's displacement (0, 0).
    pool.clear();
    creature->setShader("halo");
    creature->draw(Point(100, 100), true, nullptr);
    const std::vector<PoolAdd>& records = pool.records();
    const auto bind = std::find_if(records.begin(), records.end(), [](const PoolAdd& a) { return a.kind == PoolAdd::Kind::BindFrameBuffer; });
    const auto release = std::find_if(records.begin(), records.end(), [](const PoolAdd& a) { return a.kind == PoolAdd::Kind::ReleaseFrameBuffer; });
    ASSERT_NE(bind, records.end());
    ASSERT_NE(release, records.end());
    EXPECT_EQ(bind->bufferSize, Size(64, 64));
    const int inset = (64 - g_things.getThingType(1, ThingCategoryCreature)->getExactSize()) / 2;
    EXPECT_EQ(release->dest, Rect(92 - inset, 92 - inset, 64, 64));
    EXPECT_EQ(release->program, m_halo.get());
    EXPECT_EQ((bind + 1)->dest.topLeft(), Point(inset, inset));
    EXPECT_EQ(pool.pool().currentState().shaderProgram, nullptr);

    // The marked pass replaces every colour, and then leaves no program set.
    pool.clear();
    creature->setShader("");
    creature->setMarked("red");
    creature->draw(Point(100, 100), true, nullptr);
    ASSERT_EQ(pool.adds().size(), 14u);
    for (size_t k = 11; k < 14; ++k)
        EXPECT_EQ(pool.adds()[k].program, g_painter->getReplaceColorProgram().get()) << k;
    EXPECT_EQ(pool.pool().currentState().shaderProgram, nullptr);
}

TEST_F(CreatureGlTest, UnknownShadersAndShaderIdsPastTheListSetNothing)
{
    RecordingMapPool pool;
    const CreaturePtr creature = rider();
    creature->setMountShader("no such shader");
    creature->setShader("no such shader");
    EXPECT_EQ(creature->getMountShaderId(), 0);
    creature->setMountShader("glow");
    g_shaders.unregisterShader("glow");
    creature->draw(Point(100, 100), true, nullptr);
    for (const PoolAdd& add : pool.adds())
        EXPECT_EQ(add.program, nullptr);

    // A name shader the manager does not know draws the name plainly.
    g_fonts.addFont(fixtures::syntheticFont(5, Size(0, 0), 10, "map-text"));
    g_gameConfig.loadFonts();
    const CreaturePtr named = rider();
    named->setName("Rat");
    named->setNameShader("no such shader");
    named->setPosition(Position(100, 100, 7));
    MapPlacement info;
    info.rect = Rect(0, 0, 480, 352);
    info.camera = Position(100, 100, 7);
    info.awareRange = { 8, 6, 9, 7 };
    pool.clear();
    named->drawInformation(info, Point(224, 160), DrawFlag::Names);
    ASSERT_EQ(pool.records().size(), 1u);
    EXPECT_EQ(pool.records()[0].kind, PoolAdd::Kind::Text);
    EXPECT_EQ(pool.records()[0].program, nullptr);
    named->setNameShader("halo");
    pool.clear();
    named->drawInformation(info, Point(224, 160), DrawFlag::Names);
    EXPECT_EQ(pool.records().at(0).program, m_halo.get());
    g_fonts.clearFonts();
}

// The real pools replayed into the window.
class CreatureOutfitGlTest : public CreatureGlFixture<WindowPoolFixture>
{
protected:
    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        CreatureGlFixture<WindowPoolFixture>::TearDown();
    }
};

TEST_F(CreatureOutfitGlTest, AnOutfitWithAddonMaskAndMountMatchesItsPicture)
{
    const CreaturePtr creature = rider();
    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    pool.resetState();
    creature->drawOutfit(Rect(16, 16, 64, 64), 0, false);
    pool.publishFrame();
    drawFrame();

    // The scene that tests/data/game/README.md describes.
    std::ifstream in(std::string(QEN_TEST_DATA_DIR) + "/game/creature_outfit.png", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    const ImagePtr expected = Image::loadFromMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    ASSERT_TRUE(expected);
    ASSERT_EQ(expected->getSize(), Size(96, 96));
    EXPECT_TRUE(matches(expected->getPixels().data(), expected->getSize()));
}

} // namespace
