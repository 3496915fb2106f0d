#include "graphics/particlefixture.h"

#include "resources/kvml_test_helpers.h"

#include <cmath>

using fixtures::LogCapture;
using kvmltest::parseNode;

namespace {

std::string effectNamed(const std::string& name, const std::string& emitterKeys)
{
    return "Effect\n  name: " + name + "\n  System\n    Emitter\n      particle-type: p\n" + emitterKeys;
}

size_t particleCount(const ParticleEffectPtr& effect)
{
    size_t count = 0;
    for (const auto& system : effect->getSystems())
        count += system->getParticles().size();
    return count;
}

std::shared_ptr<ParticleType> typeWithColors(std::vector<Color> colors, std::vector<float> stops)
{
    auto type = std::make_shared<ParticleType>();
    type->colors = std::move(colors);
    type->colorsStops = std::move(stops);
    return type;
}

Particle still(std::shared_ptr<const ParticleType> type, float duration, const PointF& position = {})
{
    return Particle(std::move(type), position, PointF(), PointF(), Size(4, 4), Size(4, 4), duration);
}

void expectColor(const Color& color, float r, float g, float b, float a)
{
    EXPECT_NEAR(color.rF(), r, 1e-5);
    EXPECT_NEAR(color.gF(), g, 1e-5);
    EXPECT_NEAR(color.bF(), b, 1e-5);
    EXPECT_NEAR(color.aF(), a, 1e-5);
}

}

TEST_F(ParticleTest, EmittersBurstOnTheirSchedule)
{
    struct Case
    {
        const char* name;
        const char* keys;
        // Particles after each count of steps (60 steps are 0.996 s).
        std::vector<std::pair<int, size_t>> expected;
        bool finishes;
    };
    const Case cases[] = {
        { "endless, no delay", "", { { 1, 32 }, { 60, 32 }, { 61, 64 }, { 300, 5 * 32 } }, false },
        { "duration 2 after delay 1", "      duration: 2\n      delay: 1\n",
          { { 60, 0 }, { 61, 32 }, { 120, 32 }, { 122, 64 }, { 300, 64 } }, true },
        { "duration 0 is endless", "      duration: 0\n", { { 1, 32 }, { 300, 5 * 32 } }, false },
        { "duration -1 is endless", "      duration: -1\n      burst-rate: 2\n", { { 1, 32 }, { 31, 64 }, { 300, 10 * 32 } }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_particles.terminate();
        import("fx.kvps", stillParticle("p", "100") + effectNamed("fx", c.keys));
        const ParticleEffectPtr fx = g_particles.createEffect("fx");
        ASSERT_TRUE(fx);
        int done = 0;
        for (const auto& [steps, count] : c.expected) {
            runSteps(steps - done);
            done = steps;
            EXPECT_EQ(particleCount(fx), count) << "after " << steps << " steps";
        }
        EXPECT_EQ(fx->getSystems().at(0)->getEmitters().empty(), c.finishes);
    }
}

TEST_F(ParticleTest, ParticlesShrinkByWholePixelsPerSecond)
{
    import("fx.kvps", "Particle\n  name: p\n  duration: 3\n  velocity: 0\n  acceleration: 0\n  position-radius: 0\n"
                      "  start-size: 32 32\n  final-size: 0 0\n" +
                          effectNamed("fx", "      burst-count: 1\n      duration: 0.5\n"));
    const ParticleEffectPtr fx = g_particles.createEffect("fx");
    ASSERT_TRUE(fx);
    Size last;
    int steps = 0;
    for (; steps < 400 && !fx->hasFinished(); ++steps) {
        runSteps(1);
        const auto& systems = fx->getSystems();
        if (!systems.empty() && !systems[0]->getParticles().empty())
            last = systems[0]->getParticles()[0].getSize();
    }
    // −32 / 3 px/s truncates to −10: still 3 px wide at its last update.
    EXPECT_EQ(last, Size(3, 3));
    EXPECT_LT(steps, 400);
    runSteps(1);
    EXPECT_TRUE(g_particles.getEffects().empty());
}

TEST_F(ParticleTest, ColoursFollowTheirStops)
{
    // Red to blue: halfway is an even mix.
    Particle mix = still(typeWithColors({ Color::red, Color::blue }, { 0, 1 }), 2.0f);
    mix.update(1.0f);
    expectColor(mix.getColor(), 1, 0, 0, 1);
    mix.update(0.1f);
    expectColor(mix.getColor(), 0.5f, 0, 0.5f, 1);

    // One colour is kept for the whole life.
    Particle single = still(typeWithColors({ Color::green }, { 0 }), 1.0f);
    for (int i = 0; i < 5; ++i)
        single.update(0.2f);
    EXPECT_EQ(single.getColor().rgba(), Color::green.rgba());

    // Before the first stop the first colour holds.
    Particle early = still(typeWithColors({ Color::red, Color::blue }, { 0.5f, 1 }), 1.0f);
    early.update(0.2f);
    early.update(0.1f);
    expectColor(early.getColor(), 1, 0, 0, 1);

    // Equal stops hold no time: passed over, never a division by zero.
    Particle equal = still(typeWithColors({ Color::red, Color::green, Color::blue }, { 0.5f, 0.5f, 1 }), 1.0f);
    equal.update(0.2f);
    equal.update(0.0f);
    EXPECT_FALSE(std::isnan(equal.getColor().rF()));
    EXPECT_EQ(equal.getColor().rgba(), Color::green.rgba());
    equal.update(0.55f);
    equal.update(0.0f);
    expectColor(equal.getColor(), 0, Color::green.gF() * 0.5f, 0.5f, 1);

    // Past the last stop the last colour stays.
    Particle late = still(typeWithColors({ Color::red, Color::blue }, { 0, 0.5f }), 1.0f);
    for (int i = 0; i < 4; ++i)
        late.update(0.25f);
    EXPECT_EQ(late.getColor().rgba(), Color::blue.rgba());
}

TEST_F(ParticleTest, ParticlesMoveAndDie)
{
    auto type = typeWithColors({ Color::white }, { 0 });
    type->ignorePhysicsAfter = 0.5f;
    Particle moving(type, PointF(10, 10), PointF(10, 20), PointF(0, 0), Size(4, 2), Size(4, 2), 1.0f);
    EXPECT_FALSE(moving.getRect().isValid());
    moving.update(0.25f);
    // y grows down the screen, velocities count y up.
    EXPECT_EQ(moving.getPosition(), PointF(12.5f, 5.0f));
    EXPECT_EQ(moving.getRect(), Rect(10, 4, 4, 2));
    moving.update(0.25f);
    moving.update(0.25f); // past ignore-physics-after: it stays
    EXPECT_EQ(moving.getPosition(), PointF(15.0f, 0.0f));
    moving.update(0.25f);
    EXPECT_FALSE(moving.hasFinished());
    moving.update(0.25f);
    EXPECT_TRUE(moving.hasFinished());

    Particle instant = still(type, 0.0f);
    instant.update(ParticleSystem::Step);
    EXPECT_TRUE(instant.hasFinished());
}

TEST_F(ParticleTest, AffectorsPushParticles)
{
    const auto type = typeWithColors({ Color::white }, { 0 });
    struct Case
    {
        const char* name;
        const char* node;
        PointF position;
        // Sign of the velocity change per axis once active (0: unchanged).
        int dx;
        int dy;
    };
    const Case cases[] = {
        { "gravity falls", "GravityAffector", {}, 0, -1 },
        { "gravity at 90 degrees rises", "GravityAffector\n  angle: 90\n", {}, 0, 1 },
        { "attraction pulls", "AttractionAffector\n  position: 10 0\n", {}, 1, 0 },
        { "attraction pulls up the screen", "AttractionAffector\n  position: 0 -10\n", {}, 0, 1 },
        { "repelish pushes", "AttractionAffector\n  position: 10 0\n  repelish: true\n", {}, -1, 0 },
        { "attraction at the particle", "AttractionAffector\n  position: 10 5\n", { 10, 5 }, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto affector = std::string(c.node).starts_with("Gravity") ? ParticleAffectorPtr(std::make_unique<GravityAffector>())
                                                                   : ParticleAffectorPtr(std::make_unique<AttractionAffector>());
        affector->load(parseNode(c.node));
        Particle particle = still(type, 10.0f, c.position);
        // Active from the second update, once the age passed the delay of 0.
        affector->update(ParticleSystem::Step);
        affector->updateParticle(particle, ParticleSystem::Step);
        EXPECT_EQ(particle.getVelocity(), PointF());
        affector->update(ParticleSystem::Step);
        affector->updateParticle(particle, ParticleSystem::Step);
        const PointF v = particle.getVelocity();
        EXPECT_EQ((v.x > 1e-6f) - (v.x < -1e-6f), c.dx) << v.x;
        EXPECT_EQ((v.y > 1e-6f) - (v.y < -1e-6f), c.dy) << v.y;
    }

    // Reduction takes its percent of the velocity per second.
    AttractionAffector braking;
    braking.load(parseNode("AttractionAffector\n  acceleration: 0\n  position: 100 0\n  velocity-reduction-percent: 50\n"));
    Particle fast(type, PointF(), PointF(100, 0), PointF(), Size(1, 1), Size(1, 1), 10.0f);
    braking.update(0.1f);
    braking.update(0.1f);
    braking.updateParticle(fast, 1.0f);
    EXPECT_FLOAT_EQ(fast.getVelocity().x, 50.0f);

    // A gravity affector with delay 1 leaves particles alone for a second.
    GravityAffector delayed;
    delayed.load(parseNode("GravityAffector\n  delay: 1\n"));
    Particle falling = still(type, 10.0f);
    for (int i = 0; i < 60; ++i) {
        delayed.update(ParticleSystem::Step);
        delayed.updateParticle(falling, ParticleSystem::Step);
    }
    EXPECT_EQ(falling.getVelocity(), PointF());
    for (int i = 0; i < 3; ++i) {
        delayed.update(ParticleSystem::Step);
        delayed.updateParticle(falling, ParticleSystem::Step);
    }
    EXPECT_LT(falling.getVelocity().y, 0.0f);
    EXPECT_FALSE(delayed.hasFinished());
}

TEST_F(ParticleTest, ManagerKeepsEffectsUntilTheyFinishOrLeave)
{
    import("fx.kvps", stillParticle("p", "0.1") + effectNamed("endless", "") + effectNamed("short", "      duration: 0.1\n"));
    LogCapture log;
    const ParticleEffectPtr endless = g_particles.createEffect("endless");
    const ParticleEffectPtr brief = g_particles.createEffect("short");
    ASSERT_TRUE(endless && brief);
    EXPECT_EQ(g_particles.getEffects(), (std::vector<ParticleEffectPtr>{ endless, brief }));

    EXPECT_FALSE(g_particles.createEffect("unknown"));
    EXPECT_TRUE(log.contains("Failed to create effect 'unknown': effect type not found"));
    EXPECT_EQ(g_particles.getEffects().size(), 2u);
    EXPECT_EQ(g_particles.getEffectsTypes().size(), 2u);
    EXPECT_FALSE(g_particles.getEffectsTypes().contains("unknown"));

    // The short one's emitter and particles end, then its system, then it.
    runSteps(30);
    EXPECT_TRUE(brief->hasFinished());
    EXPECT_EQ(g_particles.getEffects(), std::vector<ParticleEffectPtr>{ endless });

    EXPECT_FALSE(g_particles.removeEffect(brief));
    EXPECT_FALSE(g_particles.removeEffect(std::make_shared<ParticleEffect>()));
    EXPECT_TRUE(g_particles.removeEffect(endless));
    EXPECT_TRUE(g_particles.getEffects().empty());

    g_particles.createEffect("endless");
    g_particles.terminate();
    EXPECT_TRUE(g_particles.getEffects().empty());
    EXPECT_TRUE(g_particles.getEffectsTypes().empty());
    EXPECT_FALSE(g_particles.getParticleType("p"));
}
