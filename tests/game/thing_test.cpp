#include "kit/gameclock.h"
#include "kit/gametest.h"
#include "kit/kitthing.h"

#include "game/session/game.h"
#include "game/things/types/thingtype.h"
#include "resources/resources_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;

class ThingTest : public qentest::GameTest
{
protected:
    void TearDown() override
    {
        g_game = Game();
        GameTest::TearDown();
    }
};

struct Accessor
{
    ThingAttr attr;
    const char* name;
    std::function<bool(const Thing&)> read;
};

const std::vector<Accessor>& accessors()
{
    static const std::vector<Accessor> list = {
        { ThingAttrGround, "isGround", &Thing::isGround },
        { ThingAttrGroundBorder, "isGroundBorder", &Thing::isGroundBorder },
        { ThingAttrOnBottom, "isOnBottom", &Thing::isOnBottom },
        { ThingAttrOnTop, "isOnTop", &Thing::isOnTop },
        { ThingAttrContainer, "isContainer", [](const Thing& t) { return t.isContainer(); } },
        { ThingAttrStackable, "isStackable", &Thing::isStackable },
        { ThingAttrForceUse, "isForceUse", &Thing::isForceUse },
        { ThingAttrMultiUse, "isMultiUse", &Thing::isMultiUse },
        { ThingAttrWritable, "isWritable", &Thing::isWritable },
        { ThingAttrWritableOnce, "isWritableOnce", &Thing::isWritableOnce },
        { ThingAttrFluidContainer, "isFluidContainer", &Thing::isFluidContainer },
        { ThingAttrSplash, "isSplash", &Thing::isSplash },
        { ThingAttrNotWalkable, "isNotWalkable", &Thing::isNotWalkable },
        { ThingAttrNotMoveable, "isNotMoveable", &Thing::isNotMoveable },
        { ThingAttrBlockProjectile, "blockProjectile", &Thing::blockProjectile },
        { ThingAttrNotPathable, "isNotPathable", &Thing::isNotPathable },
        { ThingAttrPickupable, "isPickupable", &Thing::isPickupable },
        { ThingAttrHangable, "isHangable", &Thing::isHangable },
        { ThingAttrHookSouth, "isHookSouth", &Thing::isHookSouth },
        { ThingAttrHookEast, "isHookEast", &Thing::isHookEast },
        { ThingAttrRotateable, "isRotateable", &Thing::isRotateable },
        { ThingAttrDontHide, "isDontHide", &Thing::isDontHide },
        { ThingAttrTranslucent, "isTranslucent", &Thing::isTranslucent },
        { ThingAttrLyingCorpse, "isLyingCorpse", &Thing::isLyingCorpse },
        { ThingAttrAnimateAlways, "isAnimateAlways", &Thing::isAnimateAlways },
        { ThingAttrFullGround, "isFullGround", &Thing::isFullGround },
        { ThingAttrLook, "isIgnoreLook", &Thing::isIgnoreLook },
        { ThingAttrUsable, "isUsable", &Thing::isUsable },
        { ThingAttrWrapable, "isWrapable", &Thing::isWrapable },
        { ThingAttrUnwrapable, "isUnwrapable", &Thing::isUnwrapable },
        { ThingAttrTopEffect, "isTopEffect", &Thing::isTopEffect },
        { ThingAttrWearOut, "hasWearOut", &Thing::hasWearOut },
        { ThingAttrClockExpire, "hasClockExpire", &Thing::hasClockExpire },
        { ThingAttrExpire, "hasExpire", &Thing::hasExpire },
        { ThingAttrExpireStop, "hasExpireStop", &Thing::hasExpireStop },
        { ThingAttrPodium, "isPodium", &Thing::isPodium },
        { ThingAttrDecoKit, "isDecoKit", &Thing::isDecoKit },
        { ThingAttrFloorChange, "hasFloorChange", &Thing::hasFloorChange },
    };
    return list;
}

TEST_F(ThingTest, EachFlagAloneSetsOnlyItsAccessor)
{
    FixtureTypes types;
    for (const Accessor& accessor : accessors())
        types.items.push_back(FixtureType().flag(accessor.attr));
    loadTypes(types);

    for (size_t i = 0; i < accessors().size(); ++i) {
        const KitThing thing(static_cast<uint16_t>(100 + i));
        ASSERT_TRUE(thing.getThingType());
        std::string set;
        for (const Accessor& accessor : accessors()) {
            if (accessor.read(thing))
                set += std::string(set.empty() ? "" : " ") + accessor.name;
        }
        EXPECT_EQ(set, accessors()[i].name);
        EXPECT_EQ(thing.isMoveable(), accessors()[i].attr != ThingAttrNotMoveable);
    }
}

TEST_F(ThingTest, WithoutATypeEveryAccessorAnswersNothing)
{
    const KitThing missing(60000);
    EXPECT_EQ(missing.getThingType(), nullptr);
    for (const Accessor& accessor : accessors())
        EXPECT_FALSE(accessor.read(missing)) << accessor.name;
    EXPECT_EQ(missing.getSize(), Size(-1, -1));
    EXPECT_EQ(missing.getWidth(), 0);
    EXPECT_EQ(missing.getLight(), Light(0, 215));
    EXPECT_EQ(missing.getDisplacement(), Point());
    EXPECT_EQ(missing.getAnimationPhases(), 0);
    EXPECT_EQ(missing.getMeanPrice(), 0);
    EXPECT_TRUE(missing.getMarketData().name.empty());
    EXPECT_FALSE(missing.canDraw());
}

TEST_F(ThingTest, GroundLikeFlagsNeverHoldForCreatures)
{
    FixtureTypes types;
    types.creatures.push_back(FixtureType().flag(ThingAttrGround).flag(ThingAttrOnTop).flag(ThingAttrStackable));
    loadTypes(types);
    const KitThing creature(1, ThingCategoryCreature, false);
    EXPECT_FALSE(creature.isGround());
    EXPECT_FALSE(creature.isOnTop());
    EXPECT_TRUE(creature.isStackable());
    EXPECT_EQ(creature.getStackPriority(), 4);
}

TEST_F(ThingTest, StackPriorities)
{
    FixtureTypes types;
    types.items.push_back(FixtureType().flag(ThingAttrGround));
    types.items.push_back(FixtureType().flag(ThingAttrGroundBorder));
    types.items.push_back(FixtureType().flag(ThingAttrOnBottom));
    types.items.push_back(FixtureType().flag(ThingAttrOnTop));
    types.items.push_back(FixtureType().flag(ThingAttrSplash));
    types.items.push_back(FixtureType());
    loadTypes(types);
    std::vector<int> priorities;
    for (uint16_t id = 100; id < 106; ++id)
        priorities.push_back(KitThing(id).getStackPriority());
    EXPECT_EQ(priorities, (std::vector<int>{ 0, 1, 2, 3, 5, 5 }));
    g_gameHook.setClientVersion(800);
    EXPECT_EQ(KitThing(104).getStackPriority(), 0);
    g_gameHook.setClientVersion(801);
    EXPECT_EQ(KitThing(104).getStackPriority(), 5);
}

TEST_F(ThingTest, StackPositionsAndParentContainers)
{
    KitThing inContainer(0);
    inContainer.setPosition(Position(65535, 64 + 3, 5));
    EXPECT_EQ(inContainer.getStackPos(), 5);
    EXPECT_EQ(inContainer.getParentContainer(), nullptr);
    const auto container = std::shared_ptr<Container>(std::make_shared<int>(0), reinterpret_cast<Container*>(1));
    g_game.setContainer(3, container);
    EXPECT_EQ(inContainer.getParentContainer(), container);

    KitThing onMap(0);
    onMap.setPosition(Position(100, 100, 7));
    qentest::LogCapture log;
    EXPECT_EQ(onMap.getStackPos(), -1);
    EXPECT_NE(log.text().find("got a thing with invalid stackpos"), std::string::npos);
    onMap.setStackPos(2);
    EXPECT_EQ(onMap.getStackPos(), 2);
}

TEST_F(ThingTest, PositionChangesAreReportedOnce)
{
    KitThing thing(0);
    thing.setPosition(Position(1, 2, 7));
    thing.setPosition(Position(1, 2, 7));
    thing.setPosition(Position(1, 3, 7));
    ASSERT_EQ(thing.moves.size(), 2u);
    EXPECT_EQ(thing.moves[1].first, Position(1, 3, 7));
    EXPECT_EQ(thing.moves[1].second, Position(1, 2, 7));
    EXPECT_EQ(thing.moves[0].second, Position());
}

TEST_F(ThingTest, MeanPrices)
{
    FixtureTypes types;
    types.items.resize(3044 - 100);
    loadTypes(types);
    EXPECT_EQ(KitThing(3031).getMeanPrice(), 1);
    EXPECT_EQ(KitThing(3035).getMeanPrice(), 100);
    EXPECT_EQ(KitThing(3043).getMeanPrice(), 10000);
    EXPECT_EQ(KitThing(3000).getMeanPrice(), 0);
}

TEST_F(ThingTest, ScaleGrowsOverItsDuration)
{
    qentest::GameClock clock;
    KitThing thing(0);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 1.0f);
    thing.setScaleFactor(1.5f, 0);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 1.5f);
    thing.setScaleFactor(2.0f, 1000);
    EXPECT_NEAR(thing.getScaleFactor(), 0.0f, 0.01f);
    clock.advance(250);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 0.5f);
    clock.advance(750);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 2.0f);
    clock.advance(5000);
    EXPECT_FLOAT_EQ(thing.getScaleFactor(), 2.0f);
}

TEST_F(ThingTest, MarkedAndHighlightedColoursBlink)
{
    qentest::GameClock clock;
    KitThing thing(0);
    thing.setMarked("white");
    EXPECT_FALSE(thing.isMarked());
    EXPECT_EQ(thing.getMarkedColor(), Color::white);
    thing.setMarked("#ff0000");
    EXPECT_TRUE(thing.isMarked());
    // Clock at a whole second: |500 - 0| / 1000 + 0.1.
    EXPECT_NEAR(thing.getMarkedColor().aF(), 0.6f, 0.005f);
    clock.advance(500);
    EXPECT_NEAR(thing.getMarkedColor().aF(), 0.1f, 0.005f);
    EXPECT_EQ(thing.getMarkedColor().r(), 255);
    thing.setHighlight("#00ff00");
    EXPECT_TRUE(thing.isHighlighted());
    EXPECT_NEAR(thing.getHighlightColor().aF(), 0.1f, 0.005f);
}

} // namespace
