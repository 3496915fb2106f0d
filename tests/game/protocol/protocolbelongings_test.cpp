#include "game/kit/protocolcasetables.h"
#include "game/kit/servermessagebuilder.h"
#include "game/protocol/readerstest.h"

#include "game/objects/attachedeffect.h"
#include "game/objects/container.h"
#include "game/objects/item.h"
#include "game/protocol/world/inventorycountfold.h"
#include "game/things/appearances/appearances.pb.h"
#include "game/things/types/thingtype.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qentest {
namespace {

using Bytes = ServerMessageBuilder;

struct BelongingsCase
{
    const char* name;
    uint16_t clientVersion;
    std::vector<Kvc::GameFeature> features;
    std::string message;
    // The hooks raised, or the containers and equipment after the message.
    std::string expected;
    // Where each handler of the message stopped; the message's end when empty.
    std::vector<int> handlerEnds = {};
};

// Over the reader types, with a hook log that shows items as
// "item<id>x<count or sub type>" and creatures as "creature<look type>/<direction>/<effects>".
class BelongingsTest : public ReadersTest
{
protected:
    void SetUp() override
    {
        ReadersTest::SetUp();
        ASSERT_EQ(m_script.run(R"(
            local plain = show
            function show(value)
                if type(value) ~= 'userdata' then return plain(value) end
                if value.getCountOrSubType then return 'item' .. value:getId() .. 'x' .. value:getCountOrSubType() end
                return 'creature' .. value:getOutfit().type .. '/' .. value:getDirection() .. '/' .. #value:getAttachedEffects()
            end
        )"),
                  "");
        listenAll({ "onOwnTrade", "onCounterTrade", "onOpenNpcTrade", "onItemInfo", "onEditText", "onEditList",
                    "onModalDialog", "onOpenOutfitWindow", "onSupplyStashEnter", "onQuickLootContainers",
                    "updateInventoryItems" });
    }

    // Client version, protocol version (the client version unless given) and exactly these features.
    void use(uint16_t clientVersion, const std::vector<Kvc::GameFeature>& features, uint16_t protocolVersion = 0)
    {
        // The first message of a session starts the game; ending it drops the player.
        if (g_game.isOnline())
            g_game.processGameEnd();
        if (!g_game.getLocalPlayer())
            g_game.setLocalPlayer(std::make_shared<LocalPlayer>());
        useShape(ProtocolShape(clientVersion, {}));
        if (protocolVersion != 0)
            g_game.setProtocolVersion(protocolVersion);
        for (const Kvc::GameFeature feature : features)
            g_game.setFeature(feature, true);
    }

    // The open containers in id order and the filled equipment slots.
    static std::string belongings()
    {
        std::vector<ContainerPtr> containers;
        for (const auto& [id, container] : g_game.getContainers())
            containers.push_back(container);
        std::sort(containers.begin(), containers.end(), [](const auto& a, const auto& b) { return a->getId() < b->getId(); });
        std::string text;
        for (const ContainerPtr& container : containers) {
            text += std::to_string(container->getId()) + " " + container->getName() + " of " +
                    itemText(container->getContainerItem()) + " cap " + std::to_string(container->getCapacity()) +
                    (container->hasParent() ? " parent" : "") + (container->isUnlocked() ? " unlocked" : "") +
                    (container->hasPages() ? " pages" : "") + " size " + std::to_string(container->getSize()) + " first " +
                    std::to_string(container->getFirstIndex()) + " [";
            for (const ItemPtr& item : container->getItems())
                text += (text.back() == '[' ? "" : ",") + itemText(item);
            text += "]; ";
        }
        if (const LocalPlayerPtr& player = g_game.getLocalPlayer()) {
            for (int slot = 0; slot < LocalPlayer::InventorySlotCount; ++slot) {
                if (const ItemPtr item = player->getInventoryItem(static_cast<Kvc::InventorySlot>(slot))) {
                    const Position at = item->getPosition();
                    text += "slot " + std::to_string(slot) + " " + itemText(item) + " at " + std::to_string(at.x) + "," +
                            std::to_string(at.y) + "," + std::to_string(at.z) + "; ";
                }
            }
        }
        return text;
    }

    void clearBelongings()
    {
        std::vector<int> ids;
        for (const auto& [id, container] : g_game.getContainers())
            ids.push_back(id);
        for (const int id : ids)
            g_game.removeContainer(id);
        for (int slot = 0; slot < LocalPlayer::InventorySlotCount; ++slot)
            player()->setInventoryItem(static_cast<Kvc::InventorySlot>(slot), nullptr);
    }

    static std::string itemText(const ItemPtr& item)
    {
        return item ? std::to_string(item->getId()) + "x" + std::to_string(item->getCountOrSubType()) : "none";
    }

    // Runs each case; the expectation is the hooks raised, or with
    // `state` the belongings after them.
    void expectCases(const std::vector<BelongingsCase>& cases, bool state)
    {
        for (const BelongingsCase& c : cases) {
            SCOPED_TRACE(c.name);
            use(c.clientVersion, c.features);
            clearBelongings();
            const Run result = run(c.message);
            const std::vector<int> ends = c.handlerEnds.empty() ? std::vector<int>{ static_cast<int>(c.message.size()) }
                                                                : c.handlerEnds;
            EXPECT_EQ(result.handlerEnds, ends);
            EXPECT_EQ(state ? belongings() : hooks(), c.expected);
            EXPECT_EQ(takeLines(), std::vector<std::string>{});
        }
    }

    // Every shorter copy of each message fails on a read, raises nothing and
    // changes nothing; the next message is still handled.
    void expectCutsFail(const std::vector<BelongingsCase>& cases)
    {
        for (const BelongingsCase& c : cases) {
            SCOPED_TRACE(c.name);
            use(c.clientVersion, c.features);
            clearBelongings();
            const std::string before = belongings();
            for (size_t length = 1; length < c.message.size(); ++length) {
                SCOPED_TRACE(length);
                run(c.message.substr(0, length));
                EXPECT_EQ(hooks(), "");
                EXPECT_EQ(belongings(), before);
                const std::vector<std::string> lines = takeLines();
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
            }
            run(Bytes().u8(0x97).u8(1).u32(2).string("next").bytes());
            EXPECT_EQ(hooks(), "onEditList 2 1 next");
        }
    }

    // Gives the item type a classification, so that its tiers count apart.
    static void classify(uint16_t itemId)
    {
        kvengine::protobuf::appearances::AppearanceFlags flags;
        flags.mutable_upgradeclassification()->set_upgrade_classification(1);
        g_things.getRawThingType(itemId, ThingCategoryItem)->applyAppearanceFlags(flags);
    }
};

std::string openBag(uint8_t id, uint8_t capacity, const std::string& itemBytes, uint8_t itemCount)
{
    return Bytes().u8(0x6E).u8(id).u16(ContainerItem).string("bag").u8(capacity).u8(0).u8(itemCount).raw(itemBytes).bytes();
}

// An open message with the pagination fields: unlocked, has pages, size, first index.
std::string pagedBag(uint8_t id, uint8_t capacity, const std::string& itemBytes, uint8_t itemCount, const std::string& pages)
{
    return openBag(id, capacity, itemBytes, itemCount).insert(11, pages);
}

const std::string PlainBytes = Bytes().u16(PlainItem).bytes();
const std::string FiveCoins = Bytes().u16(StackableItem).u8(5).bytes();

std::vector<BelongingsCase> containerCases()
{
    using namespace Kvc;
    const std::string head = Bytes().u8(0x6E).u8(3).u16(ContainerItem).string("bag").u8(8).u8(1).bytes();
    const std::string twoItems = Bytes().u8(2).raw(FiveCoins).raw(PlainBytes).bytes();
    const std::string pages = Bytes().u8(0).u8(1).u16(30).u16(10).bytes();
    const std::string filter = Bytes().u8(9).u8(2).u8(1).string("gold").u8(2).string("gems").bytes();
    const std::string open772 = "3 bag of 105x0 cap 8 parent unlocked size 0 first 0 [101x5,100x0]; ";
    const std::string openPaged = "3 bag of 105x0 cap 8 parent pages size 30 first 10 [101x5,100x0]; ";
    const std::string full = openBag(1, 2, FiveCoins + PlainBytes, 2);
    const int fullEnd = static_cast<int>(full.size());
    return {
        { "open at 772", 772, {}, head + twoItems, open772 },
        { "open at 1280", 1280, {}, head + twoItems, open772 },
        { "open at 1281 skips a byte after has-parent", 1281, {}, head + "\x07" + twoItems, open772 },
        { "open with pagination", 1281, { GameContainerPagination }, head + "\x07" + pages + twoItems, openPaged },
        { "open with pagination and the filter", 1281, { GameContainerPagination, GameContainerFilter },
          head + "\x07" + pages + twoItems + filter, openPaged },
        { "open at 1340 with the filter: two bytes after it", 1340, { GameContainerPagination, GameContainerFilter },
          head + "\x07" + pages + twoItems + filter + "\x01\x02", openPaged },
        { "open at 1340 without pagination or filter", 1340, {}, head + "\x07" + twoItems + "\x01\x02", open772 },
        { "add without a slot goes first", 772, {}, full + Bytes().u8(0x70).u8(1).u16(StackableItem).u8(9).bytes(),
          "1 bag of 105x0 cap 2 unlocked size 2 first 0 [101x9,101x5]; ", { fullEnd, fullEnd + 5 } },
        { "add with a uint16 slot", 772, { GameContainerPagination },
          pagedBag(1, 4, FiveCoins, 1, std::string(6, '\0')) + Bytes().u8(0x70).u8(1).u16(1).raw(PlainBytes).bytes(),
          "1 bag of 105x0 cap 4 size 1 first 0 [101x5,100x0]; ", { 21, 27 } },
        { "update with a uint8 slot", 772, {}, full + Bytes().u8(0x71).u8(1).u8(1).u16(StackableItem).u8(7).bytes(),
          "1 bag of 105x0 cap 2 unlocked size 0 first 0 [101x5,101x7]; ", { fullEnd, fullEnd + 6 } },
        { "update with a uint16 slot", 772, { GameContainerPagination },
          pagedBag(1, 2, FiveCoins, 1, std::string(6, '\0')) + Bytes().u8(0x71).u8(1).u16(0).raw(PlainBytes).bytes(),
          "1 bag of 105x0 cap 2 size 0 first 0 [100x0]; ", { 21, 27 } },
        { "remove with a uint8 slot", 772, {}, full + Bytes().u8(0x72).u8(1).u8(0).bytes(),
          "1 bag of 105x0 cap 2 unlocked size 0 first 0 [100x0]; ", { fullEnd, fullEnd + 3 } },
        { "remove with pagination: moved-up id 0 ends the message", 772, { GameContainerPagination },
          pagedBag(1, 2, FiveCoins + PlainBytes, 2, Bytes().u8(1).u8(0).u16(2).u16(0).bytes()) +
              Bytes().u8(0x72).u8(1).u16(0).u16(0).bytes(),
          "1 bag of 105x0 cap 2 unlocked size 1 first 0 [100x0]; ", { fullEnd + 6, fullEnd + 12 } },
        { "remove with pagination: the moved-up item fills the last place", 772, { GameContainerPagination },
          pagedBag(1, 2, FiveCoins + PlainBytes, 2, Bytes().u8(1).u8(0).u16(3).u16(0).bytes()) +
              Bytes().u8(0x72).u8(1).u16(0).u16(StackableItem).u8(4).bytes(),
          "1 bag of 105x0 cap 2 unlocked size 2 first 0 [100x0,101x4]; ", { fullEnd + 6, fullEnd + 13 } },
        { "container events for an id not open change nothing", 772, {},
          full + Bytes().u8(0x70).u8(2).raw(PlainBytes).u8(0x71).u8(2).u8(0).raw(PlainBytes).u8(0x72).u8(2).u8(0).bytes(),
          "1 bag of 105x0 cap 2 unlocked size 0 first 0 [101x5,100x0]; ", { fullEnd, fullEnd + 4, fullEnd + 9, fullEnd + 12 } },
        { "set inventory: the item sits at (65535, slot, 0)", 772, {}, Bytes().u8(0x78).u8(3).raw(FiveCoins).bytes(),
          "slot 3 101x5 at 65535,3,0; " },
    };
}

TEST_F(BelongingsTest, ContainersPageByPageAndEquipment)
{
    expectCases(containerCases(), true);
}

std::vector<BelongingsCase> tradeAndWindowCases()
{
    using namespace Kvc;
    const std::string npcEntry =
        Bytes().u16(StackableItem).u8(3).string("coin").u32(150).u32(0xFFFFFFFF).u32(10).bytes();
    const std::string npcTable = "{{item101x3,coin,150,0,10}}";
    const std::string modalHead = Bytes().u8(0xFA).u32(9).string("Title").string("Body").bytes();
    const std::string options = Bytes().u8(2).string("Ok").u8(1).string("Cancel").u8(2).u8(1).string("Red").u8(4).bytes();
    return {
        { "own trade with no items", 772, {}, Bytes().u8(0x7D).string("bob").u8(0).bytes(), "onOwnTrade bob {}" },
        { "counter trade: items in order, name formatted", 772, { GameFormatCreatureName },
          Bytes().u8(0x7E).string("old bob").u8(2).raw(FiveCoins).raw(PlainBytes).bytes(),
          "onCounterTrade Old Bob {item101x5,item100x0}" },
        { "npc trade at 899: uint8 count; 0xFFFFFFFF is not offered", 899, {}, Bytes().u8(0x7A).u8(1).raw(npcEntry).bytes(),
          "onOpenNpcTrade " + npcTable },
        { "npc trade at 900: uint16 count", 900, {}, Bytes().u8(0x7A).u16(1).raw(npcEntry).bytes(), "onOpenNpcTrade " + npcTable },
        { "npc trade at 1281 with the name", 1281, { GameNameOnNpcTrade },
          Bytes().u8(0x7A).string("Sam").u16(7).string("x").u16(2).raw(npcEntry)
              .u16(PlainItem).u8(0).string("ax").u32(0).u32(0).u32(0xFFFFFFFF).bytes(),
          "onOpenNpcTrade {{item101x3,coin,150,0,10},{item100x0,ax,0,0,0}}" },
        { "item info with uint8 counts", 772, {},
          Bytes().u8(0xF4).u8(2).u16(StackableItem).u8(7).string("coins").u16(PlainItem).u8(0).string("").bytes(),
          "onItemInfo {{item101x7,coins},{item100x0,}}" },
        { "item info with uint16 counts", 772, { GameCountU16 },
          Bytes().u8(0xF4).u8(1).u16(StackableItem).u16(300).string("coins").bytes(), "onItemInfo {{item101x300,coins}}" },
        { "edit text at 1009: an item id", 1009, {},
          Bytes().u8(0x96).u32(4).u16(PlainItem).u16(100).string("text").string("me").bytes(), "onEditText 4 100 100 text me " },
        { "edit text at 1010: a whole item", 1010, {},
          Bytes().u8(0x96).u32(4).raw(FiveCoins).u16(100).string("text").string("me").bytes(), "onEditText 4 101 100 text me " },
        { "edit text at 1009 with the item shader: a whole item", 1009, { GameItemShader },
          Bytes().u8(0x96).u32(4).raw(FiveCoins).string("glow").u16(100).string("text").string("me").bytes(),
          "onEditText 4 101 100 text me " },
        { "edit text at 1281 with the date", 1281, { GameWritableDate },
          Bytes().u8(0x96).u32(4).raw(PlainBytes).u16(100).string("text").string("me").u8(1).string("today").bytes(),
          "onEditText 4 100 100 text me today" },
        { "edit list: window id first", 772, {}, Bytes().u8(0x97).u8(5).u32(7).string("ann\nbo").bytes(),
          "onEditList 7 5 ann\nbo" },
        { "modal dialog at 970: enter, then escape", 970, {}, modalHead + options + std::string("\x01\x02\x00", 3),
          "onModalDialog 9 Title Body {{1,Ok},{2,Cancel}} 1 2 {{4,Red}} false" },
        { "modal dialog at 971: escape, then enter", 971, {}, modalHead + options + "\x01\x02\x01",
          "onModalDialog 9 Title Body {{1,Ok},{2,Cancel}} 2 1 {{4,Red}} true" },
        { "modal dialog with no buttons or choices", 971, {}, modalHead + std::string("\0\0\0\0\0", 5),
          "onModalDialog 9 Title Body {} 0 0 {} false" },
        { "supply stash at protocol 1410", 1410, {}, Bytes().u8(0x29).u16(2).u16(100).u32(7).u16(101).u32(70000).bytes(),
          "onSupplyStashEnter {{100,7},{101,70000}}" },
        { "supply stash at protocol 1409: two more bytes", 1409, {}, Bytes().u8(0x29).u16(1).u16(100).u32(7).u16(0).bytes(),
          "onSupplyStashEnter {{100,7}}" },
        { "loot containers at 1331: no second id", 1331, {}, Bytes().u8(0xC0).u8(1).u8(1).u8(2).u16(100).bytes(),
          "onQuickLootContainers true {{2,100,0}}" },
        { "loot containers at 1332", 1332, {}, Bytes().u8(0xC0).u8(0).u8(2).u8(2).u16(100).u16(105).u8(3).u16(1).u16(2).bytes(),
          "onQuickLootContainers false {{2,100,105},{3,1,2}}" },
    };
}

TEST_F(BelongingsTest, TradesItemInformationTextWindowsStashAndLoot)
{
    expectCases(tradeAndWindowCases(), false);
}

// The current outfit look type 2 with colours 1 to 4.
std::string currentOutfit(bool wideLookType)
{
    Bytes bytes;
    if (wideLookType)
        bytes.u16(2);
    else
        bytes.u8(2);
    return bytes.u8(1).u8(2).u8(3).u8(4).bytes();
}

std::vector<BelongingsCase> outfitCases()
{
    using namespace Kvc;
    const std::string none = " {} {} {} {} {} {}";
    const std::string shown = "onOpenOutfitWindow creature2/2/0 ";
    const std::string named = Bytes().u8(1).u16(1).string("w").u8(0).u8(1).u16(3).string("e").u8(1).u16(4).string("s").bytes();
    return {
        { "old range 128 to 131, every feature off at 1280", 1280, {},
          Bytes().u8(0xC8).raw(currentOutfit(false)).u8(128).u8(131).bytes(),
          shown + "{{128,,0,0},{129,,0,0},{130,,0,0},{131,,0,0}} nil" + none },
        { "old range 10 to 9 is empty", 772, {}, Bytes().u8(0xC8).raw(currentOutfit(false)).u8(10).u8(9).bytes(),
          shown + "{} nil" + none },
        { "old range 65530 to 65535 ends", 772, { GameLooktypeU16 },
          Bytes().u8(0xC8).raw(currentOutfit(true)).u16(65530).u16(65535).bytes(),
          shown + "{{65530,,0,0},{65531,,0,0},{65532,,0,0},{65533,,0,0},{65534,,0,0},{65535,,0,0}} nil" + none },
        { "entries at 1280: three fields", 1280, { GameNewOutfitProtocol },
          Bytes().u8(0xC8).raw(currentOutfit(false)).u8(1).u16(3).string("Mage").u8(2).bytes(), shown + "{{3,Mage,2,0}} nil" + none },
        { "entries at 1281: a state, state 1 with its uint32", 1281, { GameNewOutfitProtocol },
          Bytes().u8(0xC8).raw(currentOutfit(false)).u32(0).u16(0).u16(2).u16(3).string("Mage").u8(2).u8(1).u32(99)
              .u16(1).string("Cit").u8(0).u8(2).raw(std::string(3, '\0')).bytes(),
          shown + "{{3,Mage,2,1},{1,Cit,0,2}} nil" + none },
        { "mounts at 1280", 1280, { GameNewOutfitProtocol, GamePlayerMounts },
          Bytes().u8(0xC8).raw(currentOutfit(false)).u16(3).u8(0).u8(1).u16(3).string("Horse").bytes(),
          "onOpenOutfitWindow creature2/2/0 {} creature3/2/0 {{3,Horse,0}}" + std::string(" {} {} {} {} {}") },
        { "mounts, familiars and the extra looks at 1281", 1281,
          { GameNewOutfitProtocol, GamePlayerMounts, GamePlayerFamiliars, GameWingsAurasEffectsShader },
          Bytes().u8(0xC8).raw(currentOutfit(false)).u16(1).u32(0).u16(0).u16(0).u16(0).string("").u16(0).u16(0)
              .u16(1).u16(3).string("Horse").u8(1).u32(5).u16(1).u16(2).string("Cat").u8(1).u32(5).raw(std::string(3, '\0'))
              .raw(named).bytes(),
          "onOpenOutfitWindow creature2/2/0 {} creature1/2/0 {{3,Horse,1}} {{2,Cat}} {{1,w}} {} {{3,e}} {{4,s}}" },
    };
}

TEST_F(BelongingsTest, OutfitWindow)
{
    expectCases(outfitCases(), false);
}

TEST_F(BelongingsTest, OutfitWindowPreviewWearsCopiesOfThePlayersEffects)
{
    use(772, {});
    const AttachedEffectPtr effect = AttachedEffect::create(1, ThingCategoryEffect);
    ASSERT_TRUE(effect);
    effect->setId(7);
    player()->attachEffect(effect);
    ASSERT_EQ(m_script.run(R"(
        g_game.onOpenOutfitWindow = function(creature) previewEffect = creature:getAttachedEffects()[1] end
    )"),
              "");
    run(Bytes().u8(0xC8).raw(currentOutfit(false)).u8(1).u8(1).bytes());
    ASSERT_EQ(m_script.eval("previewEffect ~= nil"), "true");
    EXPECT_EQ(m_script.eval("previewEffect:getId()"), "7");
    ASSERT_EQ(player()->getAttachedEffects().size(), 1u);
    EXPECT_EQ(m_script.eval("previewEffect == nil"), "false");
    g_lua.pushObject(effect);
    g_lua.setGlobal("original");
    EXPECT_EQ(m_script.eval("rawequal(previewEffect, original)"), "false");
}

TEST_F(BelongingsTest, AnInvalidLookTypeInTheCurrentOutfitIsReportedAndTheWindowStillOpens)
{
    use(772, {});
    run(Bytes().u8(0xC8).u8(9).u8(1).u8(2).u8(3).u8(4).u8(1).u8(1).bytes());
    EXPECT_EQ(hooks(), "onOpenOutfitWindow creature0/2/0 {{1,,0,0}} nil {} {} {} {} {} {}");
    const std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("invalid outfit looktype 9"), std::string::npos) << lines[0];
}

TEST_F(BelongingsTest, EveryCutMessageFailsOnItsReadBeforeAnyChange)
{
    std::vector<BelongingsCase> cases;
    for (const std::vector<BelongingsCase>& table : { tradeAndWindowCases(), outfitCases() })
        cases.insert(cases.end(), table.begin(), table.end());
    // Container messages after the first open one; each alone.
    for (const BelongingsCase& c : containerCases()) {
        if (c.handlerEnds.empty())
            cases.push_back(c);
    }
    expectCutsFail(cases);
}

// Inventory counts: protocol version, the entries, and the counts asked for afterwards.
struct InventoryCase
{
    const char* name;
    uint16_t protocolVersion;
    uint16_t entryCount;
    std::string entries;
    std::vector<std::pair<std::pair<uint16_t, uint8_t>, uint32_t>> counts;
};

std::string entry(uint16_t itemId, uint8_t tier, const std::string& count)
{
    return Bytes().u16(itemId).u8(tier).raw(count).bytes();
}

std::string inventoryMessage(uint16_t count, const std::string& entries)
{
    return Bytes().u8(0xF5).u16(count).raw(entries).bytes();
}

TEST_F(BelongingsTest, InventoryCountsFoldIntoOneCountPerItemAndTier)
{
    classify(PlainItem);
    std::string saturating;
    for (int i = 0; i < 257; ++i)
        saturating += entry(StackableItem, 0, "\x80\xFF\xFF\xFF");
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += entry(static_cast<uint16_t>(1000 + i % 5000), 0, Bytes().u16(2).bytes());
    const std::vector<InventoryCase> cases = {
        { "one byte: 63", 1500, 1, entry(StackableItem, 0, "\x3F"), { { { StackableItem, 0 }, 63 } } },
        { "two bytes: 64, 1", 1500, 1, entry(StackableItem, 0, "\x40\x01"), { { { StackableItem, 0 }, 1 } } },
        { "two bytes: 127, 255", 1500, 1, entry(StackableItem, 0, "\x7F\xFF"), { { { StackableItem, 0 }, 16383 } } },
        { "four bytes: 128, 1, 0, 0", 1500, 1, entry(StackableItem, 0, std::string("\x80\x01\x00\x00", 4)),
          { { { StackableItem, 0 }, 65536 } } },
        { "protocol 1499: uint16", 1499, 1, entry(StackableItem, 0, "\x3F\x01"), { { { StackableItem, 0 }, 0x013F } } },
        { "sums stop at the largest uint32", 1500, 257, saturating,
          { { { StackableItem, 0 }, std::numeric_limits<uint32_t>::max() } } },
        { "tiers count apart with a classification", 1500, 3,
          entry(PlainItem, 1, "\x05") + entry(PlainItem, 2, "\x07") + entry(PlainItem, 1, "\x01"),
          { { { PlainItem, 1 }, 6 }, { { PlainItem, 2 }, 7 }, { { PlainItem, 0 }, 0 } } },
        { "tiers merge into 0 without one", 1500, 2, entry(StackableItem, 1, "\x05") + entry(StackableItem, 2, "\x07"),
          { { { StackableItem, 0 }, 12 }, { { StackableItem, 1 }, 0 }, { { StackableItem, 2 }, 0 } } },
        { "10000 entries are accepted", 1499, 10000, many, { { { 1000, 0 }, 4 }, { { 5999, 0 }, 4 } } },
    };
    for (const InventoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        use(772, {}, c.protocolVersion);
        player()->setInventoryItems({});
        const std::string message = inventoryMessage(c.entryCount, c.entries);
        EXPECT_EQ(run(message).handlerEnds, std::vector<int>{ static_cast<int>(message.size()) });
        EXPECT_EQ(hooks(), "updateInventoryItems");
        for (const auto& [key, count] : c.counts)
            EXPECT_EQ(player()->getInventoryCount(key.first, key.second), count) << key.first << " tier " << int(key.second);
        EXPECT_EQ(takeLines(), std::vector<std::string>{});
    }
}

TEST_F(BelongingsTest, ANewInventoryReplacesTheOldOneWhole)
{
    use(772, {}, 1500);
    run(inventoryMessage(2, entry(StackableItem, 0, "\x05") + entry(PlainItem, 0, "\x06")));
    run(inventoryMessage(1, entry(PlainItem, 0, "\x09")));
    EXPECT_EQ(player()->getInventoryCount(StackableItem, 0), 0u);
    EXPECT_EQ(player()->getInventoryCount(PlainItem, 0), 9u);

    // A message cut in the middle leaves the last whole one.
    const std::string cut = inventoryMessage(2, entry(StackableItem, 0, "\x05") + entry(PlainItem, 0, "\x06"));
    run(cut.substr(0, cut.size() - 1));
    EXPECT_EQ(player()->getInventoryCount(StackableItem, 0), 0u);
    EXPECT_EQ(player()->getInventoryCount(PlainItem, 0), 9u);
    EXPECT_EQ(hooks(), "updateInventoryItems; updateInventoryItems");
    const std::vector<std::string> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("InputMessage eof reached"), std::string::npos) << lines[0];
}

TEST_F(BelongingsTest, AnInventoryOfMoreThan10000EntriesIsRefusedAndTheRestDropped)
{
    use(772, {}, 1500);
    run(inventoryMessage(1, entry(PlainItem, 0, "\x09")));
    hooks();
    // A huge count must not be read into, and the trade after it is never seen.
    const std::string message = inventoryMessage(10001, entry(PlainItem, 0, "\x01")) + Bytes().u8(0x7D).string("bob").u8(0).bytes();
    const Run result = run(message);
    EXPECT_EQ(result.consumed, static_cast<int>(message.size()));
    EXPECT_EQ(result.handlerEnds, std::vector<int>{ static_cast<int>(message.size()) });
    EXPECT_EQ(hooks(), "");
    EXPECT_EQ(player()->getInventoryCount(PlainItem, 0), 9u);
    EXPECT_EQ(takeLines(), (std::vector<std::string>{
                               "[game_actionBar][parsePlayerInventory]: inventory size 10001 exceeds maximum allowed 10000" }));
}

TEST_F(BelongingsTest, WithoutALocalPlayerTheInventoryIsReadAndDropped)
{
    use(772, {}, 1500);
    const LocalPlayerPtr kept = player();
    g_game.setLocalPlayer(nullptr);
    const std::string message = inventoryMessage(1, entry(PlainItem, 0, "\x09")) + Bytes().u8(0x7D).string("bob").u8(0).bytes();
    EXPECT_EQ(run(message).handlerEnds, (std::vector<int>{ 7, static_cast<int>(message.size()) }));
    EXPECT_EQ(hooks(), "onOwnTrade bob {}");
    g_game.setLocalPlayer(kept);
    EXPECT_EQ(kept->getInventoryCount(PlainItem, 0), 0u);
}

TEST(InventoryCountFold, MergesEqualKeysInKeyOrderAndSaturates)
{
    InventoryCountFold fold;
    fold.add(7, 1, 2);
    fold.add(5, 0, std::numeric_limits<uint32_t>::max());
    fold.add(7, 0, 3);
    fold.add(5, 0, 1);
    fold.add(7, 1, 4);
    const LocalPlayer::ItemCounts counts = fold.take();
    const std::vector<std::pair<std::pair<uint16_t, uint8_t>, uint32_t>> expected = {
        { { 5, 0 }, std::numeric_limits<uint32_t>::max() }, { { 7, 0 }, 3 }, { { 7, 1 }, 6 } };
    EXPECT_EQ(std::vector(counts.begin(), counts.end()), expected);
    EXPECT_TRUE(fold.take().empty());
}

// The tables as the kit's cases, for the checks over every fixture.
std::vector<ProtocolCase> belongingsKitCases(const std::vector<BelongingsCase>& cases)
{
    std::vector<ProtocolCase> converted;
    for (const BelongingsCase& c : cases)
        converted.push_back({ c.name, c.clientVersion, c.features, c.message, c.expected });
    return converted;
}

const bool belongingsRegistered =
    ProtocolCaseTables::add({ "containers", [] { return belongingsKitCases(containerCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "trades and windows", [] { return belongingsKitCases(tradeAndWindowCases()); }, loadReaderTypes }) &&
    ProtocolCaseTables::add({ "outfit window", [] { return belongingsKitCases(outfitCases()); }, loadReaderTypes });

} // namespace
} // namespace qentest
