#include "creaturetest.h"
#include "kit/capturinggameprotocol.h"
#include "kit/fakesoundhooks.h"

#include "game/objects/attachedeffect.h"
#include "game/creatures/creaturefactory.h"
#include "game/creatures/localplayer.h"
#include "game/creatures/player.h"
#include "ui/widget/uiwidget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using qentest::CreatureTest;

TEST_F(CreatureTest, SettersRaiseOnlyOnChangeWithTheNewValueFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(Creature&)> change;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "health from unset", [](Creature& c) { c.setHealthPercent(100); c.setHealthPercent(100); },
          "onHealthPercentChange 100 101" },
        { "death", [](Creature& c) { c.setHealthPercent(40); c.setHealthPercent(0); },
          "onHealthPercentChange 40 101; onHealthPercentChange 0 40; onDeath" },
        { "type", [](Creature& c) { c.setType(3); c.setType(3); }, "onTypeChange 3" },
        { "skull", [](Creature& c) { c.setSkull(4); c.setSkull(4); c.setSkull(0); }, "onSkullChange 4; onSkullChange 0" },
        { "shield", [](Creature& c) { c.setShield(2); c.setShield(2); }, "onShieldChange 2" },
        { "emblem", [](Creature& c) { c.setEmblem(1); c.setEmblem(1); }, "onEmblemChange 1" },
        { "icon", [](Creature& c) { c.setIcon(9); c.setIcon(9); }, "onIconChange 9" },
        { "name", [](Creature& c) { c.setName("Rat"); c.setName("Rat"); c.setName("Cave Rat"); },
          "onChangeName Rat ; onChangeName Cave Rat Rat" },
        { "base speed", [](Creature& c) { c.setBaseSpeed(220); c.setBaseSpeed(220); }, "onBaseSpeedChange 220 0" },
        { "speed", [](Creature& c) { c.setSpeed(220); c.setSpeed(220); c.setSpeed(110); },
          "onSpeedChange 220 0; onSpeedChange 110 220" },
        { "icons every call", [](Creature& c) {
              const std::vector<Creature::Icon> icons = { { 1, 2, 3 }, { 4, 5, 600 } };
              c.setIcons(icons);
              c.setIcons(icons);
          },
          "onIconsChange 1 2 3; onIconsChange 4 5 600; onIconsChange 1 2 3; onIconsChange 4 5 600" },
        { "outfit without the event flag", [](Creature& c) { c.setOutfit(look(1), false); }, "" },
        { "outfit", [](Creature& c) { c.setOutfit(look(1), true); c.setOutfit(look(1), true); c.setOutfit(look(2), true); },
          "onOutfitChange outfit1/0 outfit0/0; onOutfitChange outfit2/0 outfit1/0" },
        { "mana and vocation raise nothing", [](Creature& c) { c.setManaPercent(50); c.setVocation(3); }, "" },
    };
    for (const Case& c : cases) {
        const CreaturePtr creature = Creature::create();
        watch(creature);
        c.change(*creature);
        EXPECT_EQ(events(), c.expected) << c.name;
    }
}

TEST_F(CreatureTest, CoveredIsRaisedAtTheNextPoll)
{
    const CreaturePtr creature = Creature::create();
    watch(creature);
    creature->setCovered(true);
    creature->setCovered(true);
    EXPECT_TRUE(creature->isCovered());
    EXPECT_EQ(events(), "");
    m_clock.poll();
    EXPECT_EQ(events(), "onCovered true false");
}

TEST_F(CreatureTest, InformationColourFollowsHealthBands)
{
    const std::pair<int, Color> cases[] = {
        { 100, Color(0x00, 0xBC, 0x00) }, { 93, Color(0x00, 0xBC, 0x00) }, { 92, Color(0x50, 0xA1, 0x50) },
        { 61, Color(0x50, 0xA1, 0x50) },  { 60, Color(0xA1, 0xA1, 0x00) }, { 31, Color(0xA1, 0xA1, 0x00) },
        { 30, Color(0xBF, 0x0A, 0x0A) },  { 9, Color(0xBF, 0x0A, 0x0A) },  { 8, Color(0x91, 0x0F, 0x0F) },
        { 4, Color(0x91, 0x0F, 0x0F) },   { 3, Color(0x85, 0x0C, 0x0C) },  { 0, Color(0x85, 0x0C, 0x0C) },
    };
    const CreaturePtr creature = Creature::create();
    EXPECT_EQ(creature->getInformationColor(), Color::white);
    for (const auto& [percent, color] : cases) {
        creature->setHealthPercent(static_cast<uint8_t>(percent));
        EXPECT_EQ(creature->getInformationColor(), color) << percent;
    }
}

TEST_F(CreatureTest, ThingIdIsTheServerIdWhileTheLookTypeDraws)
{
    const CreaturePtr creature = Creature::create();
    creature->setOutfit(look(2));
    const ThingPtr thing = creature;
    // Server ids use all 32 bits.
    thing->setId(0x80000001u);
    EXPECT_EQ(thing->getId(), 0x80000001u);
    EXPECT_EQ(creature->getCreatureId(), 0x80000001u);
    EXPECT_EQ(creature->getThingType()->getId(), 2);
    // A creature the server has not named yet still has a type to draw.
    thing->setId(0);
    EXPECT_EQ(thing->getId(), 0u);
    EXPECT_TRUE(creature->canDraw(Color::white));
}

TEST_F(CreatureTest, OutfitCategoryTypeAndRefusal)
{
    struct Case
    {
        const char* name;
        uint16_t type, auxType;
        ThingCategory category;
        uint16_t thingId;
    };
    const Case cases[] = {
        { "a look type", 2, 0, ThingCategoryCreature, 2 },
        { "an item look", 0, 100, ThingCategoryItem, 100 },
    };
    for (const Case& c : cases) {
        const CreaturePtr creature = Creature::create();
        Outfit outfit;
        outfit.setId(c.type);
        outfit.setAuxId(c.auxType);
        creature->setOutfit(outfit);
        EXPECT_EQ(creature->getOutfit().getCategory(), c.category) << c.name;
        EXPECT_EQ(creature->getThingType()->getId(), c.thingId) << c.name;
        EXPECT_FALSE(creature->isInvisible()) << c.name;
    }

    // A mount shows the type's second z row; a type without one stays on the first.
    const CreaturePtr mounted = Creature::create();
    mounted->setOutfit(look(2, 2));
    EXPECT_EQ(mounted->getNumPatternZSelected(), 1);
    mounted->setOutfit(look(1, 1));
    EXPECT_EQ(mounted->getNumPatternZSelected(), 0);

    mounted->setCreatureId(77);
    watch(mounted);
    qentest::LogCapture log;
    mounted->setOutfit(look(50));
    EXPECT_NE(log.text().find("Creature::setOutfit - Invalid thing type for creature 77."), std::string::npos);
    EXPECT_EQ(mounted->getOutfit(), look(1, 1));
    EXPECT_EQ(events(), "");
    mounted->setMountShader("no such shader");
    EXPECT_EQ(mounted->getMountShaderId(), 0);

    Outfit invisible;
    invisible.setCategory(ThingCategoryEffect);
    invisible.setAuxId(13);
    mounted->setOutfit(invisible);
    EXPECT_TRUE(mounted->isInvisible());
    EXPECT_FALSE(mounted->canBeSeen());
    EXPECT_TRUE(createCreatureOfType(0)->canBeSeen());
}

TEST_F(CreatureTest, DirectionsTurnThePatternAndAttachedEffects)
{
    const CreaturePtr creature = Creature::create();
    creature->setOutfit(look(1));
    const AttachedEffectPtr shaped = AttachedEffect::create(1, ThingCategoryCreature);
    const AttachedEffectPtr flat = AttachedEffect::create(1, ThingCategoryEffect);
    creature->attachEffect(shaped);
    creature->attachEffect(flat);
    // Attaching faces a creature-type effect the way the creature does (south).
    EXPECT_EQ(shaped->getDirection(), Kvc::South);
    const std::pair<Kvc::Direction, Kvc::Direction> turns[] = {
        { Kvc::North, Kvc::North },         { Kvc::East, Kvc::East },          { Kvc::South, Kvc::South },
        { Kvc::West, Kvc::West },           { Kvc::NorthEast, Kvc::East },     { Kvc::SouthEast, Kvc::East },
        { Kvc::SouthWest, Kvc::West },      { Kvc::NorthWest, Kvc::West },
    };
    for (const auto& [direction, pattern] : turns) {
        creature->setDirection(direction);
        EXPECT_EQ(creature->getDirection(), direction);
        EXPECT_EQ(creature->getNumPatternXSelected(), pattern) << int(direction);
        EXPECT_EQ(shaped->getDirection(), pattern) << int(direction);
        EXPECT_EQ(flat->getDirection(), Kvc::North) << int(direction);
    }
    for (const int bad : { 8, 9, 200, 255 }) {
        creature->setDirection(static_cast<Kvc::Direction>(bad));
        creature->turn(static_cast<uint8_t>(bad));
        EXPECT_EQ(creature->getDirection(), Kvc::NorthWest) << bad;
    }
}

// Steps without handlers remember that none is there; a handler a script
// assigns later is called from the next step on.
TEST_F(CreatureTest, StepHandlersAssignedAfterStepsWithoutThemAreCalled)
{
    const CreaturePtr creature = Creature::create();
    creature->setOutfit(look(1));
    creature->setPosition(Position(100, 100, 7));
    creature->onAppear();
    const auto step = [&](int x) {
        creature->onDisappear();
        creature->allowStepOnAppear();
        creature->setPosition(Position(x, 100, 7));
        creature->onAppear();
        m_clock.poll();
    };
    for (int i = 0; i < 3; ++i)
        step(101 - i % 2);
    EXPECT_EQ(events(), "");
    watch(creature);
    step(100);
    EXPECT_EQ(events(), "onPositionChange 100,100,7 101,100,7; onWalk 101,100,7 100,100,7");
}

TEST_F(CreatureTest, OneTileMoveIsAWalkAndALongerOneDisappearsAndAppears)
{
    const CreaturePtr creature = Creature::create();
    creature->setOutfit(look(1));
    watch(creature);
    EXPECT_TRUE(creature->isRemoved());
    creature->setPosition(Position(100, 100, 7));
    creature->onAppear();
    EXPECT_FALSE(creature->isRemoved());
    EXPECT_EQ(events(), "onPositionChange 100,100,7 nil; onAppear");

    // The protocol's move: off the old tile, allowed a step, onto the new one.
    creature->onDisappear();
    creature->allowStepOnAppear();
    creature->setPosition(Position(101, 100, 7));
    creature->onAppear();
    m_clock.poll();
    EXPECT_EQ(events(), "onPositionChange 101,100,7 100,100,7; onWalk 100,100,7 101,100,7");
    EXPECT_TRUE(creature->isWalking());

    creature->onDisappear();
    creature->allowStepOnAppear();
    creature->setPosition(Position(104, 100, 7));
    creature->onAppear();
    m_clock.poll();
    EXPECT_EQ(events(), "onPositionChange 104,100,7 101,100,7; onDisappear; onAppear");
    EXPECT_FALSE(creature->isWalking());
    EXPECT_FALSE(creature->isRemoved());

    // Back where it was: nothing to tell.
    creature->onDisappear();
    creature->onAppear();
    m_clock.poll();
    EXPECT_EQ(events(), "");
}

TEST_F(CreatureTest, RemovalAloneDisappearsAtThePollAndDropsTargets)
{
    const CreaturePtr target = Creature::create();
    const CreaturePtr followed = Creature::create();
    const auto player = std::make_shared<LocalPlayer>();
    for (const CreaturePtr& c : { target, followed, CreaturePtr(player) }) {
        c->setPosition(Position(100, 100, 7));
        c->onAppear();
    }
    // Online, so that the disappearance's attack and follow requests pass the gate.
    g_game.setLocalPlayer(player);
    g_game.setProtocolGame(std::make_shared<qentest::CapturingGameProtocol>());
    g_game.setOnline(true);
    g_game.setAttackingCreature(target);
    g_game.setFollowingCreature(followed);
    watch(target);

    for (const CreaturePtr& c : { target, followed, CreaturePtr(player) })
        c->onDisappear();
    EXPECT_EQ(events(), "");
    EXPECT_FALSE(target->isRemoved());
    m_clock.poll();
    EXPECT_EQ(events(), "onDisappear; onPositionChange nil 100,100,7");
    EXPECT_TRUE(target->isRemoved());
    EXPECT_EQ(g_game.getAttackingCreature(), nullptr);
    EXPECT_EQ(g_game.getFollowingCreature(), nullptr);
    EXPECT_FALSE(followed->getPosition().isValid());
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7));
    EXPECT_TRUE(player->isRemoved());
    g_game.terminate();
}

TEST_F(CreatureTest, OnlyTheLocalPlayersMovesReachTheSoundManagerFirst)
{
    qentest::FakeSoundHooks sound;
    const auto player = std::make_shared<LocalPlayer>();
    const CreaturePtr other = Creature::create();
    watch(player);
    watch(other);
    player->setPosition(Position(100, 100, 7));
    other->setPosition(Position(101, 100, 7));
    EXPECT_EQ(sound.takeCalls(), std::vector<std::string>{ "onPositionChange 100,100,7 65535,65535,255" });
    EXPECT_EQ(events(), "onPositionChange 100,100,7 nil; onPositionChange 101,100,7 nil");
}

TEST_F(CreatureTest, AFollowedCreatureMovesTheCamera)
{
    const CreaturePtr creature = Creature::create();
    creature->setCameraFollowing(true);
    creature->setPosition(Position(100, 100, 7));
    creature->onAppear();
    EXPECT_EQ(m_map.takeCalls(), std::vector<std::string>{ "notifyCameraMove 0,0" });
    creature->onDisappear();
    creature->onAppear();
    EXPECT_EQ(m_map.takeCalls(), std::vector<std::string>{});
}

TEST_F(CreatureTest, TimedSquaresColourAndLastTheirWholeDuration)
{
    const CreaturePtr creature = Creature::create();
    const std::pair<int, Color> colours[] = {
        { 0, Color(0, 0, 51) },
        { 1, Color(0, 0, 51) },
        { 215, Color(255, 255, 255) },
        { 216, Color(0.0f, 0.0f, 0.0f, 0.0f) },
        { 255, Color(0.0f, 0.0f, 0.0f, 0.0f) },
    };
    for (const auto& [index, colour] : colours) {
        creature->addTimedSquare(static_cast<uint8_t>(index));
        EXPECT_TRUE(creature->isTimedSquareVisible());
        EXPECT_EQ(creature->getTimedSquareColor(), colour) << index;
    }
    m_clock.advance(1000);
    EXPECT_FALSE(creature->isTimedSquareVisible());

    // The second square within the first one's second keeps its own second.
    creature->addTimedSquare(5);
    m_clock.advance(600);
    creature->addTimedSquare(6);
    m_clock.advance(400);
    EXPECT_TRUE(creature->isTimedSquareVisible());
    m_clock.advance(599);
    EXPECT_TRUE(creature->isTimedSquareVisible());
    m_clock.advance(1);
    EXPECT_FALSE(creature->isTimedSquareVisible());

    // A creature dropped while its square shows is freed; its hide does nothing.
    std::weak_ptr<Creature> dropped;
    {
        const CreaturePtr shown = Creature::create();
        shown->addTimedSquare(7);
        dropped = shown;
    }
    EXPECT_TRUE(dropped.expired());
    m_clock.advance(1000);
}

TEST_F(CreatureTest, ShieldBlinksWhileItHasAParty)
{
    const CreaturePtr creature = Creature::create();
    creature->setShield(3);
    creature->setShieldTexture("/shield", true);
    EXPECT_TRUE(creature->isShieldShown());
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) {
        m_clock.advance(500);
        shown.push_back(creature->isShieldShown());
    }
    EXPECT_EQ(shown, (std::vector<bool>{ false, true, false, true }));
    // A second blinking texture starts no second timer.
    creature->setShieldTexture("/shield", true);
    m_clock.advance(500);
    EXPECT_FALSE(creature->isShieldShown());
    m_clock.advance(250);
    EXPECT_FALSE(creature->isShieldShown());

    creature->setShieldTexture("/shield", false);
    m_clock.advance(250);
    EXPECT_TRUE(creature->isShieldShown());
    m_clock.advance(1000);
    EXPECT_TRUE(creature->isShieldShown());
}

TEST_F(CreatureTest, EffectsDisableTheWalkAnimationAndTransformTheOutfit)
{
    const CreaturePtr creature = Creature::create();
    creature->setOutfit(look(1));
    watch(creature);
    const AttachedEffectPtr still = AttachedEffect::create(1, ThingCategoryEffect);
    still->setDisableWalkAnimation(true);
    const AttachedEffectPtr shape = AttachedEffect::create(2, ThingCategoryCreature);
    shape->setTransform(true);

    creature->attachEffect(still);
    EXPECT_TRUE(creature->isDisabledWalkAnimation());
    creature->attachEffect(shape);
    m_clock.poll();
    EXPECT_EQ(creature->getOutfit().getId(), 2);
    EXPECT_TRUE(creature->getOutfit().isTemporary());
    EXPECT_EQ(events(), "onOutfitChange outfit2/0 outfit1/0");

    creature->detachEffect(shape);
    EXPECT_EQ(creature->getOutfit().getId(), 1);
    EXPECT_FALSE(creature->getOutfit().isTemporary());
    EXPECT_EQ(events(), "onOutfitChange outfit1/0 outfit2/0");
    creature->detachEffect(still);
    creature->setDisableWalkAnimation(false);
    EXPECT_FALSE(creature->isDisabledWalkAnimation());
}

TEST_F(CreatureTest, InformationWidgetIsRegisteredWithTheMap)
{
    const CreaturePtr creature = Creature::create();
    const auto first = std::make_shared<UIWidget>();
    first->setDraggable(true);
    creature->setWidgetInformation(first);
    EXPECT_FALSE(first->isDraggable());
    ASSERT_EQ(m_map.attachedWidgets().size(), 1u);
    EXPECT_EQ(m_map.attachedWidgets()[0].second, creature);

    const auto second = std::make_shared<UIWidget>();
    creature->setWidgetInformation(second);
    ASSERT_EQ(m_map.attachedWidgets().size(), 1u);
    EXPECT_EQ(m_map.attachedWidgets()[0].first, second);
    EXPECT_TRUE(first->isDestroyed());
    creature->setWidgetInformation(nullptr);
    EXPECT_TRUE(m_map.attachedWidgets().empty());
}

TEST_F(CreatureTest, ServerTypesGiveTheirClasses)
{
    struct Case
    {
        uint8_t type;
        bool player, npc, monster;
    };
    const Case cases[] = {
        { 0, true, false, false },  { 1, false, false, true }, { 2, false, true, false },
        { 3, false, false, true },  { 4, false, false, true }, { 5, false, false, true },
    };
    for (const Case& c : cases) {
        const CreaturePtr creature = createCreatureOfType(c.type);
        EXPECT_TRUE(creature->isCreature()) << int(c.type);
        EXPECT_EQ(creature->isPlayer(), c.player) << int(c.type);
        EXPECT_EQ(creature->isNpc(), c.npc) << int(c.type);
        EXPECT_EQ(creature->isMonster(), c.monster) << int(c.type);
        EXPECT_FALSE(creature->isLocalPlayer()) << int(c.type);
    }
    const auto player = std::static_pointer_cast<Player>(createCreatureOfType(0));
    player->setVocation(4);
    EXPECT_EQ(player->getVocation(), 0);
    EXPECT_EQ(player->Creature::getVocation(), 4);
}

TEST_F(CreatureTest, ScriptsMakeAndAskCreatures)
{
    EXPECT_EQ(m_script->eval("(function() local c = Creature.create()\n"
                             "  c:setOutfit({type = 1, auxType = 0, head = 0, body = 0, legs = 0, feet = 0}, true)\n"
                             "  c:setDirection(1) c:setManaPercent(30) c:setVocation(2)\n"
                             "  c:showStaticSquare('#ff0000')\n"
                             "  c:setText('hi', 'white') c:setMountShader('none known')\n"
                             "  c:setDisableWalkAnimation(true)\n"
                             "  return table.concat({ c:getId(), c:getHealthPercent(), c:getManaPercent(), c:getDirection(),\n"
                             "    c:getOutfit().type, c:getVocation(), tostring(c:isRemoved()), tostring(c:isDead()),\n"
                             "    tostring(c:isStaticSquareVisible()), c:getText(), tostring(c:isDisabledWalkAnimation()),\n"
                             "    c:getStepDuration(false, 8), tostring(c:isCreature()) }, ' ') end)()"),
              "0 101 30 1 1 2 true false true hi true 0 true");
    const auto monster = createCreatureOfType(1);
    push_luavalue(monster);
    g_lua.setGlobal("monster");
    EXPECT_EQ(m_script->eval("tostring(monster:isMonster()) .. ' ' .. tostring(monster:isPlayer())"), "true false");
}

TEST_F(CreatureTest, ACreatureDroppedWithEventsPendingGoesQuietly)
{
    {
        const CreaturePtr creature = Creature::create();
        creature->setOutfit(look(1));
        watch(creature);
        creature->setPosition(Position(100, 100, 7));
        creature->onAppear();
        creature->setSpeed(220);
        creature->allowStepOnAppear();
        creature->onDisappear();
        creature->setPosition(Position(101, 100, 7));
        creature->onAppear();
        creature->setCovered(true);
        creature->addTimedSquare(3);
        creature->jump(16, 600);
        creature->onDisappear();
        events();
    }
    run(1200);
    EXPECT_EQ(events(), "onCovered true false; onDisappear; onPositionChange nil 101,100,7");
}

} // namespace
