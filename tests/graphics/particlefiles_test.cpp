#include "graphics/particlefixture.h"

#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/particles/particlelimits.h"
#include "script/api/framework/particleapi.h"
#include "script/luainterface.h"

#include <lua.hpp>

#include <set>

using fixtures::LogCapture;

namespace {

std::string effect(const std::string& nameLine, const std::string& systemKeys)
{
    return "Effect\n" + nameLine + "  System\n    Emitter\n      particle-type: p\n" + systemKeys;
}

}

TEST_F(ParticleTest, ReimportedEffectTypesLeaveRunningEffectsAlone)
{
    import("a.kvps", stillParticle("p") + effect("  name: fx\n  description: first\n", ""));
    const ParticleEffectPtr running = g_particles.createEffect("fx");
    ASSERT_TRUE(running);
    const ParticleEffectTypePtr first = running->getEffectType();
    EXPECT_EQ(first->getDescription(), "first");

    import("b.kvps", effect("  name: fx\n  description: second\n", "      burst-count: 2\n"));
    ASSERT_EQ(g_particles.getEffectsTypes().size(), 1u);
    EXPECT_EQ(g_particles.getEffectsTypes().at("fx")->getDescription(), "second");
    EXPECT_EQ(running->getEffectType(), first);

    // Still the old markup: 32 a burst; a new effect gets the new one.
    runSteps(1);
    EXPECT_EQ(running->getSystems().at(0)->getParticles().size(), 32u);
    const ParticleEffectPtr fresh = g_particles.createEffect("fx");
    runSteps(1);
    EXPECT_EQ(fresh->getSystems().at(0)->getParticles().size(), 2u);
    EXPECT_EQ(g_particles.getEffects().size(), 2u);
}

TEST_F(ParticleTest, EffectFilesAreReadWhenEffectsAreMade)
{
    LogCapture log;
    // No "name": the empty name. Other tags are skipped at every level.
    import("anon.kvps", stillParticle("p") + "Unknown\n  name: x\n" +
                            effect("  Note: ~\n", "      colour: ignored\n    Junk\n  Other\n"));
    EXPECT_TRUE(g_particles.getEffectsTypes().contains(""));
    const ParticleEffectPtr anonymous = g_particles.createEffect("");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->getSystems().size(), 1u);
    EXPECT_EQ(anonymous->getSystems()[0]->getEmitters().size(), 1u);

    // The emitter's type may come from a file imported later, but before
    // the effect is made.
    import("early.kvps", "Effect\n  name: early\n  System\n    Emitter\n      particle-type: late\n");
    EXPECT_FALSE(g_particles.createEffect("early"));
    EXPECT_TRUE(log.contains("Failed to create effect 'early': emitter didn't provide a valid particle type"));
    import("late.kvps", stillParticle("late"));
    EXPECT_TRUE(g_particles.createEffect("early"));

    // A bad value under a system is found only when an effect is made.
    import("bad.kvps", effect("  name: bad\n", "      burst-count: 2.5\n"));
    const size_t before = g_particles.getEffects().size();
    EXPECT_FALSE(g_particles.createEffect("bad"));
    EXPECT_TRUE(log.contains("Failed to create effect 'bad': "));
    EXPECT_TRUE(log.contains("failed to cast node value '2.5' to type 'int'"));
    EXPECT_EQ(g_particles.getEffects().size(), before);

    // A type made by a script holds no markup: an effect with no systems.
    const auto empty = std::make_shared<ParticleEffect>();
    empty->load(std::make_shared<ParticleEffectType>());
    EXPECT_TRUE(empty->hasFinished());
    EXPECT_THROW(empty->load(nullptr), stdext::exception);
}

TEST_F(ParticleTest, EachEffectDrawsItsOwnAffectorTimes)
{
    import("fx.kvps", stillParticle("p") + effect("  name: fx\n", "    GravityAffector\n      min-duration: 1\n      max-duration: 3\n"
                                                                  "      delay: 0.5\n"
                                                                  "    AttractionAffector\n      delay: 1\n"));
    std::set<float> durations;
    for (int i = 0; i < 20; ++i) {
        const ParticleEffectPtr fx = g_particles.createEffect("fx");
        ASSERT_TRUE(fx);
        const auto& affectors = fx->getSystems().at(0)->getAffectors();
        ASSERT_EQ(affectors.size(), 2u);
        EXPECT_GE(affectors[0]->getDuration(), 1.0f);
        EXPECT_LE(affectors[0]->getDuration(), 3.0f);
        EXPECT_EQ(affectors[0]->getDelay(), 0.5f);
        EXPECT_EQ(affectors[1]->getDelay(), 1.0f);
        EXPECT_EQ(affectors[1]->getDuration(), -1.0f);
        durations.insert(affectors[0]->getDuration());
    }
    EXPECT_GT(durations.size(), 1u);
}

TEST_F(ParticleTest, ZeroLifetimesAndEqualStopsRunCleanly)
{
    import("fx.kvps", "Particle\n  name: p\n  duration: 0\n  colors: red red blue\n  colors-stops: 0.5 0.5 0.5\n" +
                          effect("  name: fx\n", "      burst-rate: 30\n"));
    const ParticleEffectPtr fx = g_particles.createEffect("fx");
    ASSERT_TRUE(fx);
    runSteps(10);
    for (const auto& particle : fx->getSystems().at(0)->getParticles())
        EXPECT_TRUE(particle.hasFinished() || particle.getElapsedTime() == 0.0f);
}

class ParticleRenderTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
        pool().resetState();
    }

    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        ParticleTest::TearDown();
    }

    static DrawPool& pool() { return *g_drawPool.get(DrawPoolForeground); }

    static std::vector<const DrawObject*> objects()
    {
        std::vector<const DrawObject*> all;
        for (int order = 0; order < DrawOrderCount; ++order) {
            for (const auto& object : pool().getObjects(static_cast<DrawOrder>(order)))
                all.push_back(&object);
        }
        return all;
    }

    static int vertexCount()
    {
        int count = 0;
        for (const DrawObject* object : objects())
            count += object->coords ? object->coords->getVertexCount() : 0;
        return count;
    }
};

TEST_F(ParticleRenderTest, ParticlesAddTheirRectsToTheCurrentPool)
{
    std::string emitters;
    for (int i = 0; i < 5; ++i)
        emitters += "    Emitter\n      particle-type: p\n      burst-count: 1\n      position: " + std::to_string(i * 10) + " 0\n";
    import("fx.kvps", stillParticle("p") + "Effect\n  name: fx\n  System\n" + emitters);
    const ParticleEffectPtr fx = g_particles.createEffect("fx");
    ASSERT_TRUE(fx);
    fx->render();
    EXPECT_TRUE(objects().empty());

    // One update gives every particle its rectangle: five filled rects.
    runSteps(1);
    ASSERT_EQ(fx->getSystems()[0]->getParticles().size(), 5u);
    fx->render();
    EXPECT_EQ(vertexCount(), 5 * 6);
    for (const DrawObject* object : objects())
        EXPECT_EQ(object->state.texture, nullptr);

    // A particle made but not yet updated has no rectangle and adds nothing.
    auto type = std::make_shared<ParticleType>();
    type->colors = { Color::white };
    type->colorsStops = { 0 };
    Particle(type, PointF(5, 5), PointF(), PointF(), Size(4, 4), Size(4, 4), 1.0f).render();
    EXPECT_EQ(vertexCount(), 5 * 6);
}

TEST_F(ParticleRenderTest, TexturedParticlesBlendOnceWithTheirMode)
{
    struct PresetTexture : Texture
    {
        PresetTexture()
        {
            setupSize(Size(8, 8));
            setId(9);
            updateHash();
        }
    };
    auto type = std::make_shared<ParticleType>();
    type->colors = { Color::white };
    type->colorsStops = { 0 };
    type->texture = std::make_shared<PresetTexture>();
    type->compositionMode = 2;
    Particle particle(type, PointF(5, 5), PointF(), PointF(), Size(4, 4), Size(4, 4), 1.0f);
    particle.update(ParticleSystem::Step);
    particle.render();
    const auto all = objects();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->state.compositionMode, 2u);
    EXPECT_EQ(vertexCount(), 6);
    EXPECT_EQ(pool().currentState().compositionMode, 0u);
}

TEST_F(ParticleTest, ScriptsImportAndListEffectTypes)
{
    write("fx.kvps", stillParticle("p") + effect("  name: fx\n  description: sparks\n", ""));
    g_lua.init();
    script::registerParticleManagerApi();
    script::registerParticleEffectTypeApi();
    const std::string code = "assert(g_particles.importParticle('/fx'))\n"
                             "assert(not g_particles.importParticle('/none'))\n"
                             "local fx = g_particles.getEffectsTypes()['fx']\n"
                             "local made = ParticleEffectType.create()\n"
                             "return fx:getName() .. '|' .. fx:getDescription() .. '|' .. made:getName()";
    ASSERT_EQ(luaL_loadbuffer(g_lua.getCurrentState(), code.data(), code.size(), "=test"), 0);
    ASSERT_EQ(g_lua.safeCall(0, 1), 1);
    EXPECT_EQ(g_lua.popString(), "fx|sparks|");
    g_lua.runBuffer("g_particles.terminate()", "=test");
    EXPECT_TRUE(g_particles.getEffectsTypes().empty());
    g_lua.terminate();
}

namespace {

int linesWith(const LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const auto& line : log.lines())
        count += line.text.find(text) != std::string::npos;
    return count;
}

}

// A burst of two billion is cut to the budget of one system, with one
// warning however many effects are made, and no more memory than the
// budget's particles is reserved.
TEST_F(ParticleTest, HugeBurstsStopAtTheSystemsBudget)
{
    LogCapture log;
    import("huge.kvps", stillParticle("p") + effect("  name: fx\n", "      burst-count: 2000000000\n      burst-rate: 30\n"));
    const ParticleEffectPtr fx = g_particles.createEffect("fx");
    const ParticleEffectPtr other = g_particles.createEffect("fx");
    ASSERT_TRUE(fx && other);
    runSteps(3); // a further burst falls due while the system is full
    const auto& particles = fx->getSystems().at(0)->getParticles();
    EXPECT_EQ(particles.size(), static_cast<size_t>(ParticleLimits::MaxParticlesPerSystem));
    EXPECT_LE(particles.capacity(), static_cast<size_t>(ParticleLimits::MaxParticlesPerSystem));
    EXPECT_LT(particles.capacity() * sizeof(Particle), size_t{ 100 } << 20);
    EXPECT_EQ(linesWith(log, "'burst-count'"), 1);
    EXPECT_TRUE(log.contains("Particle file /huge.kvps:"));
    EXPECT_TRUE(log.contains("value '2000000000' is out of bounds, cut to 100000"));
}

TEST_F(ParticleTest, OutOfBoundsValuesAreCutWithOneWarningEach)
{
    LogCapture log;
    const std::string huge = "1" + std::string(60, '0'); // past float: infinity
    import("kin.kvps", "Particle\n  name: q\n  velocity: " + huge + "\n  min-acceleration: -" + huge +
                           "\n  duration: 99999999\n  size: 99999999 -5\n  random-size-multiplier: 100 -1\n"
                           "  ignore-physics-after: -99999999\n" +
                           effect("  name: fx\n", "      particle-type: q\n      burst-count: -5\n      burst-rate: 1000000000\n"
                                                  "      duration: " + huge + "\n    GravityAffector\n      gravity: " + huge + "\n"));
    const ParticleTypePtr type = g_particles.getParticleType("q");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->maxVelocity, ParticleLimits::MaxMagnitude);
    EXPECT_EQ(type->minAcceleration, -ParticleLimits::MaxMagnitude);
    EXPECT_EQ(type->maxDuration, ParticleLimits::MaxSeconds);
    EXPECT_EQ(type->startSize, Size(ParticleLimits::MaxSide, 0));
    EXPECT_EQ(type->randomSizeMultiplier, PointF(ParticleLimits::MaxSizeMultiplier, 0.0f));
    EXPECT_EQ(type->ignorePhysicsAfter, -ParticleLimits::MaxSeconds);

    for (int i = 0; i < 3; ++i) {
        const ParticleEffectPtr fx = g_particles.createEffect("fx");
        ASSERT_TRUE(fx);
        runSteps(2);
        EXPECT_TRUE(fx->getSystems().at(0)->getParticles().empty()); // a negative count emits nothing
    }
    for (const char* key : { "'velocity'", "'min-acceleration'", "'duration'", "'size'", "'random-size-multiplier'",
                             "'ignore-physics-after'", "'burst-count'", "'burst-rate'", "'gravity'" })
        EXPECT_EQ(linesWith(log, key), key == std::string("'duration'") ? 2 : 1) << key;
}
