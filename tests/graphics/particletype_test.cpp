#include "graphics/particlefixture.h"

#include "graphics/textures/texturemanager.h"
#include "resources/kvml_test_helpers.h"

#include <cmath>
#include <functional>
#include <new>

using fixtures::LogCapture;
using kvmltest::parseNode;

namespace {

constexpr float QuarterTurn = 90 * ParticleType::DegreesToRadians;

struct LoadCase
{
    const char* name;
    const char* keys; // lines of the "Particle" node after its name
    const char* error; // empty: the import succeeds
    std::function<void(const ParticleType&)> check;
};

}

TEST_F(ParticleTest, ParticleTypesLoadFromTheirKeys)
{
    const LoadCase cases[] = {
        { "three colours without stops", "  colors: red green blue\n", "particle colors must be equal to colorstops-1", nullptr },
        { "three colours and three stops", "  colors: red green #0000ffff\n  colors-stops: 0 0.5 1\n", "",
          [](const ParticleType& t) {
              ASSERT_EQ(t.colors.size(), 3u);
              EXPECT_EQ(t.colors[2].rgba(), 0xffff0000u);
              EXPECT_EQ(t.colorsStops, (std::vector<float>{ 0.0f, 0.5f, 1.0f }));
          } },
        { "no colours", "", "",
          [](const ParticleType& t) {
              ASSERT_EQ(t.colors.size(), 1u);
              EXPECT_EQ(t.colors[0].rgba(), 0x80ffffffu);
              EXPECT_EQ(t.colorsStops, std::vector<float>{ 0.0f });
          } },
        { "plain velocity", "  velocity: 50\n", "",
          [](const ParticleType& t) {
              EXPECT_EQ(t.minVelocity, 50.0f);
              EXPECT_EQ(t.maxVelocity, 50.0f);
          } },
        { "plain position angle", "  position-angle: 90\n", "",
          [](const ParticleType& t) {
              EXPECT_FLOAT_EQ(t.minPositionAngle, QuarterTurn);
              EXPECT_FLOAT_EQ(t.maxPositionAngle, QuarterTurn);
              EXPECT_NEAR(t.maxPositionAngle, M_PI / 2, 1e-6);
          } },
        { "one bound after both", "  duration: 5\n  min-duration: 1\n  max-velocity-angle: 180\n", "",
          [](const ParticleType& t) {
              EXPECT_EQ(t.minDuration, 1.0f);
              EXPECT_EQ(t.maxDuration, 5.0f);
              EXPECT_EQ(t.minVelocityAngle, 0.0f);
              EXPECT_FLOAT_EQ(t.maxVelocityAngle, 2 * QuarterTurn);
          } },
        { "composition mode", "  composition-mode: addition\n", "",
          [](const ParticleType& t) { EXPECT_EQ(t.compositionMode, 2u); } },
        { "unknown composition mode", "  composition-mode: subtract\n", "",
          [](const ParticleType& t) { EXPECT_EQ(t.compositionMode, 0u); } },
        { "sizes", "  size: 8 6\n  final-size: 2 1\n  random-size-multiplier: 0.5 2\n  ignore-physics-after: 1.5\n", "",
          [](const ParticleType& t) {
              EXPECT_EQ(t.startSize, Size(8, 6));
              EXPECT_EQ(t.finalSize, Size(2, 1));
              EXPECT_EQ(t.randomSizeMultiplier, PointF(0.5f, 2.0f));
              EXPECT_EQ(t.ignorePhysicsAfter, 1.5f);
          } },
        { "defaults", "", "",
          [](const ParticleType& t) {
              EXPECT_EQ(t.startSize, Size(32, 32));
              EXPECT_EQ(t.maxPositionRadius, 3.0f);
              EXPECT_FLOAT_EQ(t.maxAccelerationAngle, 4 * QuarterTurn);
              EXPECT_EQ(t.maxDuration, 10.0f);
              EXPECT_EQ(t.ignorePhysicsAfter, -1.0f);
              EXPECT_FALSE(t.texture);
          } },
        { "malformed size", "  size: 10\n", "failed to cast node value '10' to type 'TSize<int>'", nullptr },
        { "malformed float", "  velocity: 5x\n", "failed to cast node value '5x' to type 'float'", nullptr },
        { "malformed colour stop", "  colors-stops: 0 half\n", "failed to cast value", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_particles.terminate();
        LogCapture log;
        write("type.kvps", std::string("Particle\n  name: p\n") + c.keys);
        const bool loaded = g_particles.importParticle("/type");
        if (*c.error) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(log.contains("Could not load particles file /type.kvps: "));
            EXPECT_TRUE(log.contains(c.error));
            EXPECT_FALSE(g_particles.getParticleType("p"));
            continue;
        }
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(log.empty());
        const ParticleTypePtr type = g_particles.getParticleType("p");
        ASSERT_TRUE(type);
        c.check(*type);
    }

    // An unknown mode leaves the one set before.
    ParticleType multiply;
    multiply.compositionMode = 1;
    multiply.load(parseNode("Particle\n  composition-mode: screen\n"));
    EXPECT_EQ(multiply.compositionMode, 1u);
}

TEST_F(ParticleTest, AFailingNodeKeepsTheTypesBeforeIt)
{
    LogCapture log;
    write("mixed.kvps", stillParticle("good") + "Particle\n  name: bad\n  size: wide\n" + stillParticle("after"));
    EXPECT_FALSE(g_particles.importParticle("/mixed.kvps"));
    EXPECT_TRUE(g_particles.getParticleType("good"));
    EXPECT_FALSE(g_particles.getParticleType("bad"));
    EXPECT_FALSE(g_particles.getParticleType("after"));
    EXPECT_TRUE(log.contains("failed to cast node value 'wide' to type 'TSize<int>'"));
}

TEST_F(ParticleTest, MissingFileNamesTheResolvedPath)
{
    LogCapture log;
    EXPECT_FALSE(g_particles.importParticle("effects/none"));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Fw::LogError);
    EXPECT_TRUE(lines[0].text.starts_with("Could not load particles file /effects/none.kvps: ")) << lines[0].text;
}

TEST_F(ParticleTest, SystemsAdvanceInFixedSteps)
{
    import("p.kvps", stillParticle("p"));
    auto system = std::make_shared<ParticleSystem>();
    system->load(parseNode("System\n  Emitter\n    particle-type: p\n    burst-count: 1\n"));
    ASSERT_EQ(system->getLastUpdateTime(), Start);

    advance(10'000);
    system->update();
    EXPECT_EQ(system->getLastUpdateTime(), Start);
    EXPECT_TRUE(system->getParticles().empty());

    // 0.05 s after the last advance: three steps, 0.0002 s carried.
    advance(40'000);
    system->update();
    EXPECT_EQ(system->getLastUpdateTime(), Start + 50'000 - 200);
    ASSERT_EQ(system->getParticles().size(), 1u);
    EXPECT_FLOAT_EQ(system->getParticles()[0].getElapsedTime(), 3 * ParticleSystem::Step);

    // Ten minutes away: at most the capped catch-up, and the rest dropped.
    advance(600'000'000);
    system->update();
    EXPECT_EQ(system->getLastUpdateTime(), now());
    EXPECT_NEAR(system->getParticles()[0].getElapsedTime(), (3 + ParticleSystem::MaxCatchUpSteps) * ParticleSystem::Step, 1e-4);
}

TEST_F(ParticleTest, SystemWithNothingToShowFinishesDespiteAffectors)
{
    auto system = std::make_shared<ParticleSystem>();
    system->load(parseNode("System\n  GravityAffector\n  AttractionAffector\n    duration: -1\n  SomeOtherAffector\n"));
    EXPECT_EQ(system->getAffectors().size(), 2u);
    advance(Step - 1);
    system->update();
    EXPECT_FALSE(system->hasFinished());
    advance(1);
    system->update();
    EXPECT_TRUE(system->hasFinished());

    // Advancing needs an owner that shares it.
    import("p.kvps", stillParticle("p"));
    ParticleSystem unowned;
    unowned.load(parseNode("System\n  Emitter\n    particle-type: p\n"));
    advance(Step);
    EXPECT_THROW(unowned.update(), std::bad_weak_ptr);
}

TEST_F(ParticleTest, TexturesComeFromTheTextureManager)
{
    using namespace fixtures;
    const Bytes png = rgbaPng(2, 2, solid(2, 2, 0xFF00FF00u));
    write("spark.png", std::string(png.begin(), png.end()));
    LogCapture log;
    import("tex.kvps", "Particle\n  name: lit\n  texture: /spark\nParticle\n  name: dark\n  texture: /none\n");

    const ParticleTypePtr lit = g_particles.getParticleType("lit");
    ASSERT_TRUE(lit && lit->texture);
    EXPECT_EQ(lit->texture->getSize(), Size(2, 2));
    EXPECT_TRUE(lit->texture->isSmooth());
    EXPECT_FALSE(lit->animatedTexture);
    // Without a GL context the upload waits for the draw code.
    EXPECT_EQ(lit->texture->getId(), 0u);

    const ParticleTypePtr dark = g_particles.getParticleType("dark");
    ASSERT_TRUE(dark);
    EXPECT_FALSE(dark->texture);
    EXPECT_TRUE(log.contains("Unable to load texture '/none'"));
    g_textures.terminate();
}
