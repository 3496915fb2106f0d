#include "kit/fakemapservices.h"
#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"
#include "kit/kitthing.h"

#include "app/core/eventdispatcher.h"
#include "app/stdext/random.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/attachedeffectmanager.h"
#include "graphics/particles/particlemanager.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "ui/widget/uiwidget.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;

// Attached effects on a real script state, over fixture types: item 100,
// creature 1, effect 1 (three 100 ms phases) and missile 1.
class AttachedEffectTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The things test opens its own script state, so ours comes after it.
        m_script.emplace();
        stdext::random_engine().seed(84);
        FixtureTypes types;
        types.items.push_back(FixtureType());
        types.creatures.push_back(FixtureType().patterns(4));
        types.effects.push_back(FixtureType().phases(3, 100));
        types.missiles.push_back(FixtureType().patterns(3, 3));
        loadTypes(types);
        m_owner = std::make_shared<KitThing>(100);
        push_luavalue(m_owner);
        g_lua.setGlobal("owner");
        ASSERT_EQ(m_script->run("events = {}\n"
                               "function watch(effect, name)\n"
                               "  effect.onAttach = function(self, o) table.insert(events, name .. ' attach ' .. tostring(o == owner)) end\n"
                               "  effect.onDetach = function(self, o) table.insert(events, name .. ' detach ' .. tostring(o == owner)) end\n"
                               "end"),
                  "");
    }
    void TearDown() override
    {
        m_owner.reset();
        g_attachedEffects.clear();
        m_clock.poll();
        m_script.reset();
        GameTest::TearDown();
    }

    std::string events() { return m_script->eval("table.concat(events, ', ')"); }

    qentest::GameClock m_clock;
    std::optional<qentest::GameScript> m_script;
    qentest::FakeMapServices m_map;
    KitThingPtr m_owner;
};

TEST_F(AttachedEffectTest, OnAttachArrivesAtTheNextPoll)
{
    ASSERT_EQ(m_script->run("local e = AttachedEffect.create(1, 2) watch(e, 'a') owner:attachEffect(e)\n"
                           "seenBeforeReturn = #events"),
              "");
    EXPECT_EQ(m_script->eval("seenBeforeReturn"), "0");
    EXPECT_EQ(m_owner->getAttachedEffects().size(), 1u);
    m_clock.poll();
    EXPECT_EQ(events(), "a attach true");
}

TEST_F(AttachedEffectTest, TheSameEffectTwiceIsListedTwice)
{
    ASSERT_EQ(m_script->run("e = AttachedEffect.create(1, 2) watch(e, 'e') owner:attachEffect(e) owner:attachEffect(e)"), "");
    EXPECT_EQ(m_owner->getAttachedEffects().size(), 2u);
    EXPECT_EQ(m_script->eval("owner:detachEffect(e)"), "true");
    EXPECT_EQ(m_owner->getAttachedEffects().size(), 1u);
    EXPECT_EQ(m_script->eval("owner:detachEffect(e)"), "true");
    EXPECT_EQ(m_script->eval("owner:detachEffect(e)"), "false");
    m_clock.poll();
    EXPECT_EQ(events(), "e detach true, e detach true, e attach true, e attach true");
}

TEST_F(AttachedEffectTest, ADurationDetachesOnceAndAnEarlierDetachWins)
{
    ASSERT_EQ(m_script->run("timed = AttachedEffect.create(1, 2) timed:setDuration(2000) watch(timed, 'timed')\n"
                           "early = AttachedEffect.create(1, 2) early:setDuration(2000) watch(early, 'early')\n"
                           "owner:attachEffect(timed) owner:attachEffect(early)"),
              "");
    m_clock.advance(1000);
    ASSERT_EQ(m_script->run("owner:detachEffect(early)"), "");
    m_clock.advance(999);
    EXPECT_EQ(m_owner->getAttachedEffects().size(), 1u);
    m_clock.advance(1);
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());
    m_clock.advance(5000);
    EXPECT_EQ(events(), "timed attach true, early attach true, early detach true, timed detach true");
}

TEST_F(AttachedEffectTest, ClearingWithAndWithoutEvents)
{
    ASSERT_EQ(m_script->run("for i = 1, 2 do local e = AttachedEffect.create(1, 2) watch(e, 'q' .. i) owner:attachEffect(e) end\n"
                           "owner:clearAttachedEffects(true)"),
              "");
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());
    ASSERT_EQ(m_script->run("for i = 1, 2 do local e = AttachedEffect.create(1, 2) watch(e, 'l' .. i) owner:attachEffect(e) end\n"
                           "owner:clearAttachedEffects(false)"),
              "");
    EXPECT_EQ(events(), "l1 detach true, l2 detach true");
}

TEST_F(AttachedEffectTest, TwoHidingEffectsHideUntilBothLeave)
{
    const auto first = AttachedEffect::create(1, ThingCategoryEffect);
    const auto second = AttachedEffect::create(1, ThingCategoryEffect);
    first->setHideOwner(true);
    second->setHideOwner(true);
    m_owner->attachEffect(first);
    m_owner->attachEffect(second);
    EXPECT_TRUE(m_owner->isOwnerHidden());
    m_owner->detachEffect(first);
    EXPECT_TRUE(m_owner->isOwnerHidden());
    m_owner->detachEffectById(second->getId());
    EXPECT_FALSE(m_owner->isOwnerHidden());
}

TEST_F(AttachedEffectTest, AnObjectWithNothingAttached)
{
    const auto effect = AttachedEffect::create(1, ThingCategoryEffect);
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());
    EXPECT_TRUE(m_owner->getAttachedWidgets().empty());
    EXPECT_FALSE(m_owner->detachEffect(effect));
    EXPECT_FALSE(m_owner->detachEffectById(0));
    EXPECT_FALSE(m_owner->detachWidgetById("x"));
    EXPECT_FALSE(m_owner->detachParticleEffectByName("x"));
    EXPECT_EQ(m_owner->getAttachedEffectById(0), nullptr);
    EXPECT_EQ(m_owner->getAttachedWidgetById("x"), nullptr);
    m_owner->attachEffect(nullptr);
    m_owner->attachWidget(nullptr);
    EXPECT_TRUE(m_owner->getAttachedEffects().empty());
}

TEST_F(AttachedEffectTest, ParticleEffectsByTheirExactNames)
{
    writeFile("fx.kvps", "Particle\n  name: dot\n  duration: 100\n  velocity: 0\n  acceleration: 0\n"
                          "  position-radius: 0\n  size: 4 4\n"
                          "Effect\n  name: Spark\n  System\n    Emitter\n      particle-type: dot\n      burst-count: 1\n");
    ASSERT_TRUE(g_particles.importParticle("/fx"));
    {
        qentest::LogCapture log;
        m_owner->attachParticleEffect("none");
        EXPECT_NE(log.text().find("Failed to create effect 'none'"), std::string::npos);
    }
    m_owner->attachParticleEffect("Spark");
    m_owner->attachParticleEffect("Spark");
    ASSERT_EQ(m_owner->getAttachedParticleEffects().size(), 2u);
    EXPECT_FALSE(m_owner->detachParticleEffectByName("spark"));
    EXPECT_FALSE(m_owner->detachParticleEffectByName("SPARK"));
    EXPECT_TRUE(m_owner->detachParticleEffectByName("Spark"));
    EXPECT_EQ(m_owner->getAttachedParticleEffects().size(), 1u);
    m_owner->clearAttachedParticlesEffect();
    EXPECT_TRUE(m_owner->getAttachedParticleEffects().empty());
    g_particles.terminate();
}

TEST_F(AttachedEffectTest, LoopCountsRunOutThroughDrawing)
{
    ASSERT_EQ(m_script->run("looped = AttachedEffect.create(1, 2) looped:setLoop(2) watch(looped, 'looped') owner:attachEffect(looped)"),
              "");
    m_clock.poll();
    int frames = 0;
    while (!m_owner->getAttachedEffects().empty() && frames < 100) {
        m_owner->drawAttachedEffect(Point(0, 0), Point(0, 0), nullptr, false);
        m_clock.advance(50);
        ++frames;
    }
    // The timer restarts at the first draw past the last phase (300 ms), so a
    // cycle of 50 ms frames returns to phase 0 at 350 ms; the second return,
    // at 650 ms, is the fourteenth draw.
    EXPECT_EQ(frames, 14);
    EXPECT_EQ(events(), "looped attach true, looped detach true");
}

TEST_F(AttachedEffectTest, TheRegistryRefusesWithItsLines)
{
    writeFile("images/glow.png", "not really a png");
    struct Case
    {
        const char* call;
        const char* line;
    };
    const Case cases[] = {
        { "g_attachedEffects.registerByThing(1, 'second', 1, 2)", "AttachedEffectManager::registerByThing(1, second): has already been registered." },
        { "g_attachedEffects.registerByImage(1, 'image', '/images/glow', true)", "AttachedEffectManager::registerByImage(1, image): has already been registered." },
        { "g_attachedEffects.registerByImage(5, 'missing', '/images/none', true)", "AttachedEffectManager::registerByImage(5, missing): Texture(/images/none) not found." },
        { "g_attachedEffects.getById(9)", "AttachedEffectManager::getById(9): not found." },
        { "g_attachedEffects.getById(2)", "AttachedEffectManager::getById(2): invalid thing with id 60000." },
        { "AttachedEffect.create(60000, 0)", "AttachedEffectManager::getInstance(60000, 0): invalid thing with id or category." },
        { "AttachedEffect.create(1, 7)", "AttachedEffectManager::getInstance(1, 7): invalid thing with id or category." },
    };
    ASSERT_EQ(m_script->eval("g_attachedEffects.registerByThing(1, 'first', 1, 2):getId()"), "1");
    ASSERT_EQ(m_script->eval("g_attachedEffects.registerByThing(2, 'far', 60000, 0) ~= nil"), "true");
    EXPECT_EQ(m_script->eval("g_attachedEffects.registerByImage(3, 'glow', '/images/glow', true) ~= nil"), "true");
    for (const auto& c : cases) {
        qentest::LogCapture log;
        EXPECT_EQ(m_script->eval(c.call), "nil") << c.call;
        EXPECT_NE(log.text().find(c.line), std::string::npos) << c.call << ": " << log.text();
    }
    // The refused prototypes stay registered.
    EXPECT_EQ(m_script->eval("g_attachedEffects.getById(1) ~= nil"), "true");
    ASSERT_EQ(m_script->run("g_attachedEffects.remove(1)"), "");
    EXPECT_EQ(g_attachedEffects.getById(1), nullptr);
}

TEST_F(AttachedEffectTest, CopiesAreIndependent)
{
    const auto prototype = g_attachedEffects.registerByThing(3, "aura", 1, ThingCategoryEffect);
    prototype->setSpeed(2.0f);
    prototype->setOnTop(true);
    const auto a = g_attachedEffects.getById(3);
    const auto b = g_attachedEffects.getById(3);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_NE(a, prototype);
    a->setSpeed(0.5f);
    a->setOnTop(false);
    EXPECT_FLOAT_EQ(b->getSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(prototype->getSpeed(), 2.0f);
    EXPECT_TRUE(b->getPlacement(Kvc::South).onTop);
    EXPECT_EQ(a->getId(), 3);
    EXPECT_EQ(a->getName(), "aura");
}

TEST_F(AttachedEffectTest, SettersAndTheirLimits)
{
    ASSERT_EQ(m_script->run("e = AttachedEffect.create(1, 1)"), "");
    EXPECT_EQ(m_script->eval("(function() e:setSpeed(1.5) return e:getSpeed() end)()"), "1.5");
    // 300 wraps to 44.
    EXPECT_EQ(m_script->eval("(function() e:setSpeed(3.0) return math.floor(e:getSpeed() * 100 + 0.5) end)()"), "44");
    EXPECT_EQ(m_script->eval("(function() e:setDirection(9) return e:getDirection() end)()"), "7");

    const auto effect = AttachedEffect::create(1, ThingCategoryCreature);
    effect->setOffset(4, -4);
    effect->setDirOffset(Kvc::South, 1, 2, true);
    const auto before = effect->getPlacement(Kvc::NorthWest);
    effect->setDirOffset(static_cast<Kvc::Direction>(200), 9, 9, true);
    effect->setOnTopByDir(static_cast<Kvc::Direction>(200), true);
    EXPECT_EQ(effect->getPlacement(Kvc::NorthWest).x, before.x);
    EXPECT_EQ(effect->getPlacement(Kvc::NorthWest).onTop, before.onTop);
    EXPECT_EQ(effect->getPlacement(Kvc::South).y, 2);
    EXPECT_TRUE(effect->getPlacement(Kvc::South).onTop);
    EXPECT_EQ(effect->getPlacement(Kvc::East).x, 4);
    effect->setShader("no such shader");
    EXPECT_EQ(effect->getShader(), nullptr);

    // Creature and missile effects turn with their owner; effect types keep theirs.
    const auto fixed = AttachedEffect::create(1, ThingCategoryEffect);
    const auto missile = AttachedEffect::create(1, ThingCategoryMissile);
    m_owner->attachEffect(effect);
    m_owner->attachEffect(fixed);
    m_owner->attachEffect(missile);
    m_owner->turnAttachedEffects(Kvc::West);
    EXPECT_EQ(effect->getDirection(), Kvc::West);
    EXPECT_EQ(missile->getDirection(), Kvc::West);
    EXPECT_EQ(fixed->getDirection(), Kvc::North);
}

TEST_F(AttachedEffectTest, WavesAndMoves)
{
    const auto effect = AttachedEffect::create(1, ThingCategoryEffect);
    effect->setBounce(0, 10, 100);
    struct Case
    {
        int advance;
        float scale;
        int value;
    };
    // A triangle of period 2H: 0 up to H and back; the scale shrinks H itself,
    // so at 27 ms and half scale the wave is already on its way down.
    const Case cases[] = { { 0, 1, 0 }, { 5, 1, 5 }, { 5, 1, 10 }, { 5, 1, 5 }, { 5, 1, 0 }, { 7, 0.5f, 3 }, { 3, 0.25f, 0 } };
    for (const auto& c : cases) {
        m_clock.advance(c.advance);
        EXPECT_EQ(effect->waveValue(effect->getBounce(), c.scale), c.value) << m_clock.millis() << " at " << c.scale;
    }
    // A wave too small for the scale has no offset rather than a period of 0.
    effect->setPulse(3, 1, 100);
    EXPECT_EQ(effect->waveValue(effect->getPulse(), 0.25f), 0);

    effect->setDuration(500);
    effect->move(Position(100, 100, 7), Position(101, 100, 7));
    EXPECT_EQ(effect->getMoveOffset(), Point(32, 0));
    // Far moves, to the ends of int32, keep an offset the drawing can scale.
    constexpr int32_t Min = std::numeric_limits<int32_t>::min();
    constexpr int32_t Max = std::numeric_limits<int32_t>::max();
    effect->move(Position(0, 65535, 7), Position(65535, 0, 7));
    EXPECT_EQ(effect->getMoveOffset(), Point(65535 * 32, -65535 * 32));
    effect->move(Position(Min, Max, 7), Position(Max, Min, 7));
    EXPECT_EQ(effect->getMoveOffset(), Point(1 << 28, -(1 << 28)));
}

TEST_F(AttachedEffectTest, WidgetsAttachedToOneOwnerOnly)
{
    auto widget = std::make_shared<UIWidget>();
    widget->setId("badge");
    push_luavalue(widget);
    g_lua.setGlobal("badge");
    ASSERT_EQ(m_script->run("badge.onAttached = function(self, o) table.insert(events, 'attached ' .. tostring(o == owner)) end\n"
                           "badge.onDetached = function(self, o) table.insert(events, 'detached ' .. tostring(o == owner)) end\n"
                           "owner:attachWidget(badge)"),
              "");
    EXPECT_TRUE(m_owner->hasAttachedWidget(widget));
    EXPECT_EQ(m_map.attachedWidgets().size(), 1u);

    const auto other = std::make_shared<KitThing>(100);
    qentest::LogCapture log;
    other->attachWidget(widget);
    EXPECT_NE(log.text().find("Failed to attach widget badge, this widget is already attached to map."), std::string::npos);
    EXPECT_TRUE(other->getAttachedWidgets().empty());
    EXPECT_EQ(m_owner->getAttachedWidgets().size(), 1u);

    // Destroyed by a script: its owner lets it go with the event.
    ASSERT_EQ(m_script->run("badge:destroy()"), "");
    EXPECT_TRUE(m_owner->getAttachedWidgets().empty());
    EXPECT_EQ(events(), "attached true, detached true");
}

} // namespace
