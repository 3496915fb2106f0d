#include "game/protocol/readerstest.h"

#include "game/kit/bytewriter.h"

#include "app/stdext/exception.h"
#include "game/objects/item.h"
#include "game/creatures/paperdoll.h"

#include <functional>
#include <vector>

using namespace qentest;
using namespace wirefeature;

namespace {

using ProtocolReaders = ReadersTest;

// Sentinel after each description: the reader must stop right before it.
constexpr uint16_t Next = 0xBEEF;

std::string withNext(const ByteWriter& bytes)
{
    return ByteWriter(bytes).u16(Next).bytes();
}

TEST_F(ProtocolReaders, PositionsReadFiveBytes)
{
    const InputMessagePtr message = messageOf(ByteWriter().u16(0x1234).u16(0xFFFF).u8(15).bytes());
    EXPECT_EQ(ProtocolGame::getPosition(message), Position(0x1234, 0xFFFF, 15));
    EXPECT_EQ(message->getReadSize(), 5);
}

TEST_F(ProtocolReaders, ItemLayoutsByVersionAndFeatures)
{
    constexpr int Mark = ThingMarks;
    constexpr int AnimationPhase = ItemAnimationPhase;
    constexpr int ContainerTypes = 106, QuickLoot = 83, Quiver = 84, Podium = 85, PodiumItemType = 89;
    constexpr int Counter = 87, Clock = 88, WrapKit = 112, ItemShader = 101, TooltipV8 = 117;
    struct Case
    {
        const char* name;
        ProtocolShape shape;
        ByteWriter bytes;
        std::function<void(const Item&)> check;
    };
    const auto none = [](const Item&) {};
    const auto count = [](int expected) { return [expected](const Item& item) { EXPECT_EQ(item.getCountOrSubType(), expected); }; };
    const std::vector<Case> cases = {
        { "plain", { 772, {} }, ByteWriter().u16(PlainItem), none },
        { "stackable count u8", { 772, {} }, ByteWriter().u16(StackableItem).u8(7), count(7) },
        { "stackable count u16", { 772, { CountU16 } }, ByteWriter().u16(StackableItem).u16(0x0102), count(0x0102) },
        { "fluid", { 772, {} }, ByteWriter().u16(FluidItem).u8(3), count(3) },
        { "splash", { 772, {} }, ByteWriter().u16(SplashItem).u8(4), count(4) },
        { "fluid count u16", { 772, { CountU16 } }, ByteWriter().u16(FluidItem).u16(300), count(300) },
        { "mark byte below 1281", { 1280, { Mark } }, ByteWriter().u16(StackableItem).u8(9).u8(5), count(5) },
        { "no mark byte from 1281", { 1281, { Mark } }, ByteWriter().u16(PlainItem), none },
        { "phase of an animated item", { 772, { AnimationPhase } }, ByteWriter().u16(AnimatedItem).u8(1), none },
        { "no phase for one phase", { 772, { AnimationPhase } }, ByteWriter().u16(PlainItem), none },
        { "no phase without the feature", { 772, {} }, ByteWriter().u16(AnimatedItem), none },
        { "container type 1", { 1281, { ContainerTypes } }, ByteWriter().u16(ContainerItem).u8(1).u32(9), none },
        { "container type 2", { 1281, { ContainerTypes } }, ByteWriter().u16(ContainerItem).u8(2).u32(9), none },
        { "container type 3", { 1281, { ContainerTypes } }, ByteWriter().u16(ContainerItem).u8(3).u32(9).u32(9), none },
        { "container type 8", { 1281, { ContainerTypes } }, ByteWriter().u16(ContainerItem).u8(8).u32(9), none },
        { "container type 9 before 1332", { 1331, { ContainerTypes } }, ByteWriter().u16(ContainerItem).u8(9).u32(9), none },
        { "container type 9 from 1332", { 1332, { ContainerTypes } }, ByteWriter().u16(ContainerItem).u8(9).u32(9).u32(9), none },
        { "container type 11 before 1332", { 1331, { ContainerTypes } },
          ByteWriter().u16(ContainerItem).u8(11).u32(9).u32(9), none },
        { "container type 11 from 1332", { 1332, { ContainerTypes } },
          ByteWriter().u16(ContainerItem).u8(11).u32(9).u32(9).u32(9), none },
        { "container type 7 reads nothing", { 1332, { ContainerTypes } }, ByteWriter().u16(ContainerItem).u8(7), none },
        { "container type 4 wears effect 252", { 1332, { ContainerTypes } }, ByteWriter().u16(ContainerItem).u8(4),
          [](const Item& item) {
              ASSERT_EQ(item.getAttachedEffects().size(), 1u);
              const AttachedEffectPtr& effect = item.getAttachedEffects()[0];
              EXPECT_EQ(effect->getThingType()->getId(), 252);
              EXPECT_TRUE(effect->isPermanent());
              EXPECT_EQ(effect->getDrawOrder(), DrawOrderFifth);
              for (uint8_t direction = 0; direction < 8; ++direction)
                  EXPECT_TRUE(effect->getPlacement(direction).onTop) << int(direction);
          } },
        { "quick loot and quiver off", { 1100, { QuickLoot, Quiver } }, ByteWriter().u16(ContainerItem).u8(0).u8(0), none },
        { "quick loot and quiver on", { 1100, { QuickLoot, Quiver } },
          ByteWriter().u16(ContainerItem).u8(1).u32(9).u8(1).u32(9), none },
        { "quick loot alone", { 1100, { QuickLoot } }, ByteWriter().u16(ContainerItem).u8(1).u32(9), none },
        { "no container bytes for others", { 1100, { QuickLoot, ContainerTypes } }, ByteWriter().u16(PlainItem), none },
        { "podium with an outfit and a mount", { 1281, { Podium } },
          ByteWriter().u16(PodiumItem).u16(3).u8(1).u8(2).u8(3).u8(4).u8(5).u16(7).u8(1).u8(2).u8(3).u8(4).u8(2).u8(1), none },
        { "podium empty", { 1281, { Podium } }, ByteWriter().u16(PodiumItem).u16(0).u16(0).u8(2).u8(1), none },
        { "podium look type 0 with an item type", { 1281, { Podium, PodiumItemType } },
          ByteWriter().u16(PodiumItem).u16(0).u16(PlainItem).u16(0).u8(2).u8(1), none },
        { "podium without the feature", { 1281, {} }, ByteWriter().u16(PodiumItem), none },
        { "clock expire", { 1281, { Clock } }, ByteWriter().u16(ClockItem).u32(120).u8(1),
          [](const Item& item) { EXPECT_EQ(item.getDurationTime(), 120u); } },
        { "expire", { 1281, { Clock } }, ByteWriter().u16(ExpireItem).u32(60).u8(0),
          [](const Item& item) { EXPECT_EQ(item.getDurationTime(), 60u); } },
        { "expire stop", { 1281, { Clock } }, ByteWriter().u16(ExpireStopItem).u32(30).u8(0),
          [](const Item& item) { EXPECT_EQ(item.getDurationTime(), 30u); } },
        { "charges", { 1281, { Counter } }, ByteWriter().u16(WearOutItem).u32(77).u8(0),
          [](const Item& item) { EXPECT_EQ(item.getCharges(), 77u); } },
        { "decoration kit", { 1281, { WrapKit } }, ByteWriter().u16(DecoKitItem).u16(5), none },
        { "shader and tooltip", { 1281, { ItemShader, TooltipV8 } }, ByteWriter().u16(PlainItem).string("").string("Sharp"),
          [](const Item& item) { EXPECT_EQ(item.getTooltip(), "Sharp"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useShape(c.shape);
        const InputMessagePtr message = messageOf(withNext(c.bytes));
        const ThingPtr thing = m_game->getThing(message);
        ASSERT_TRUE(thing && thing->isItem());
        EXPECT_EQ(message->getReadSize(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(message->getU16(), Next);
        c.check(static_cast<const Item&>(*thing));
    }
    EXPECT_EQ(takeLines(), std::vector<std::string>{});
}

TEST_F(ProtocolReaders, BadThingIdsEndTheMessage)
{
    struct Case
    {
        std::string bytes;
        std::function<void(const InputMessagePtr&)> read;
        std::string error;
    };
    const std::vector<Case> cases = {
        { ByteWriter().u16(0).bytes(), [this](const InputMessagePtr& m) { m_game->getThing(m); },
          "ProtocolGame::getThing: invalid thing id" },
        { ByteWriter().u16(ReaderItemEnd).bytes(), [this](const InputMessagePtr& m) { m_game->getThing(m); },
          "ProtocolGame::getItem: unable to create item with invalid id 112" },
        { ByteWriter().u16(0xFFFF).bytes(), [this](const InputMessagePtr& m) { m_game->getItem(m); },
          "ProtocolGame::getItem: unable to create item with invalid id 65535" },
        { ByteWriter().u16(100).bytes(), [this](const InputMessagePtr& m) { m_game->getCreature(m); },
          "ProtocolGame::getCreature: invalid creature opcode" },
    };
    useShape(ProtocolShape::client772());
    for (const Case& c : cases) {
        try {
            c.read(messageOf(c.bytes));
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const stdext::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
        }
    }
}

TEST_F(ProtocolReaders, OutfitForms)
{
    constexpr int Mounts = PlayerMounts;
    constexpr int Wings = WingsAurasEffectsShader;
    struct Case
    {
        const char* name;
        ProtocolShape shape;
        bool parseMount;
        ByteWriter bytes;
        std::function<void(const Outfit&)> check;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        { "creature", { 772, { PlayerAddons } }, true, ByteWriter().u8(2).u8(1).u8(2).u8(3).u8(4).u8(3),
          [](const Outfit& o) {
              EXPECT_EQ(o.getCategory(), ThingCategoryCreature);
              EXPECT_EQ(o.getId(), 2);
              EXPECT_EQ(o.getHead(), 1);
              EXPECT_EQ(o.getFeet(), 4);
              EXPECT_EQ(o.getAddons(), 3);
          },
          {} },
        { "look type u16 beyond the creatures", { 772, { LooktypeU16 } }, true,
          ByteWriter().u16(ReaderCreatureCount).u8(1).u8(2).u8(3).u8(4),
          [](const Outfit& o) {
              EXPECT_EQ(o.getId(), 0);
              EXPECT_EQ(o.getHead(), 1);
          },
          { "invalid outfit looktype 4" } },
        { "item", { 772, {} }, true, ByteWriter().u8(0).u16(PlainItem),
          [](const Outfit& o) {
              EXPECT_EQ(o.getCategory(), ThingCategoryItem);
              EXPECT_EQ(o.getAuxId(), PlainItem);
          },
          {} },
        { "item beyond the items", { 772, {} }, true, ByteWriter().u8(0).u16(ReaderItemEnd),
          [](const Outfit& o) {
              EXPECT_EQ(o.getCategory(), ThingCategoryItem);
              EXPECT_EQ(o.getAuxId(), 0);
          },
          { "invalid outfit looktypeex 112" } },
        { "invisible", { 772, {} }, true, ByteWriter().u8(0).u16(0),
          [](const Outfit& o) {
              EXPECT_EQ(o.getCategory(), ThingCategoryEffect);
              EXPECT_EQ(o.getAuxId(), 13);
          },
          {} },
        { "mount", { 1100, { Mounts } }, true, ByteWriter().u8(1).u8(0).u8(0).u8(0).u8(0).u16(3),
          [](const Outfit& o) { EXPECT_EQ(o.getMount(), 3); }, {} },
        { "mount colours from 1281", { 1281, { Mounts } }, true,
          ByteWriter().u8(1).u8(0).u8(0).u8(0).u8(0).u16(3).u8(1).u8(2).u8(3).u8(4), [](const Outfit&) {}, {} },
        { "no mount colours for mount 0", { 1281, { Mounts } }, true, ByteWriter().u8(1).u8(0).u8(0).u8(0).u8(0).u16(0),
          [](const Outfit&) {}, {} },
        { "mounts without the mount flag end early", { 1281, { Mounts, Wings } }, false,
          ByteWriter().u8(1).u8(0).u8(0).u8(0).u8(0), [](const Outfit& o) { EXPECT_EQ(o.getWing(), 0); }, {} },
        { "wings without mounts", { 1281, { Wings } }, true,
          ByteWriter().u8(1).u8(0).u8(0).u8(0).u8(0).u16(5).u16(6).u16(7).string("glow"),
          [](const Outfit& o) {
              EXPECT_EQ(o.getWing(), 5);
              EXPECT_EQ(o.getAura(), 6);
              EXPECT_EQ(o.getEffect(), 7);
              EXPECT_EQ(o.getShader(), "glow");
          },
          {} },
        { "no wings without the mount flag", { 1281, { Wings } }, false, ByteWriter().u8(1).u8(0).u8(0).u8(0).u8(0),
          [](const Outfit& o) { EXPECT_EQ(o.getShader(), ""); }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useShape(c.shape);
        const InputMessagePtr message = messageOf(withNext(c.bytes));
        const Outfit outfit = m_game->getOutfit(message, c.parseMount);
        EXPECT_EQ(message->getReadSize(), static_cast<int>(c.bytes.size()));
        c.check(outfit);
        EXPECT_EQ(takeLines(), c.log);
    }
}

TEST_F(ProtocolReaders, PaperdollsCloneTheRegisteredOneWithOverrides)
{
    const PaperdollPtr registered = g_paperdolls.registerPaperdoll(7, 1);
    ASSERT_TRUE(registered);
    registered->setPriority(3);
    registered->setHeadColor(9);
    useShape(ProtocolShape::client772());

    const std::string keep = ByteWriter().u16(7).u8(255).u8(0).u8(0).u8(0).u8(0).u8(0).string("").bytes();
    const PaperdollPtr kept = m_game->getPaperdoll(messageOf(keep));
    ASSERT_TRUE(kept);
    EXPECT_NE(kept, registered);
    EXPECT_EQ(kept->getPriority(), 3);
    EXPECT_EQ(kept->getHeadColor(), 9);

    const std::string over = ByteWriter().u16(7).u8(1).u8(20).u8(0).u8(30).u8(0).u8(0).string("").bytes();
    const PaperdollPtr changed = m_game->getPaperdoll(messageOf(over));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->getPriority(), 1);
    EXPECT_EQ(changed->getHeadColor(), 20);
    EXPECT_EQ(changed->getBodyColor(), 30);
    EXPECT_EQ(changed->getFeetColor(), 20);
    EXPECT_EQ(registered->getPriority(), 3);
    EXPECT_EQ(registered->getHeadColor(), 9);

    const InputMessagePtr unknown = messageOf(withNext(ByteWriter().u16(8).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).string("x")));
    EXPECT_FALSE(m_game->getPaperdoll(unknown));
    EXPECT_EQ(unknown->getU16(), Next);
}

TEST_F(ProtocolReaders, MappedThingsByPositionOrCreatureId)
{
    useShape(ProtocolShape::client772());
    const Position square(100, 200, 7);
    const ItemPtr item = Item::create(PlainItem);
    g_map.addThing(item, square);
    const CreaturePtr creature = Creature::create();
    creature->setCreatureId(0x10000005);
    g_map.storeCreature(creature);
    takeLog();

    struct Case
    {
        ByteWriter bytes;
        ThingPtr expected;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        { ByteWriter().u16(100).u16(200).u8(7).u8(0), item, {} },
        { ByteWriter().u16(100).u16(200).u8(7).u8(1), nullptr, { "no thing at pos:100,200,7, stackpos:1" } },
        { ByteWriter().u16(0xFFFF).u32(0x10000005), creature, {} },
        { ByteWriter().u16(0xFFFF).u32(0x10000006), nullptr, { "ProtocolGame::getMappedThing: no creature with id 268435462" } },
    };
    for (const Case& c : cases) {
        const InputMessagePtr message = messageOf(withNext(c.bytes));
        EXPECT_EQ(m_game->getMappedThing(message), c.expected);
        EXPECT_EQ(message->getU16(), Next);
        EXPECT_EQ(takeLines(), c.log);
    }
}

} // namespace
