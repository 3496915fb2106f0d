#include "kit/gameclock.h"
#include "kit/gamescript.h"
#include "kit/gametest.h"

#include "game/objects/container.h"
#include "game/objects/item.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qentest::FixtureType;
using qentest::FixtureTypes;

constexpr uint8_t ContainerId = 5;

// Containers on a real script state that writes down every event; items are
// told apart by id: 100 to 139 plain, 140 a fluid container.
class ContainerTest : public qentest::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        FixtureTypes types;
        types.items.resize(40);
        types.items.push_back(FixtureType().flag(ThingAttrFluidContainer));
        loadTypes(types);
        m_script.emplace();
        ASSERT_EQ(m_script->run("events = {}\n"
                                "local function log(text) table.insert(events, text) end\n"
                                "function watch(c)\n"
                                "  c.onAddItem = function(self, slot, item) log('add ' .. slot .. ' ' .. item:getId()) end\n"
                                "  c.onRemoveItem = function(self, slot, item) log('remove ' .. slot .. ' ' .. item:getId()) end\n"
                                "  c.onUpdateItem = function(self, slot, item, old) log('update ' .. slot .. ' ' .. item:getId() .. ' ' .. old:getId()) end\n"
                                "  c.onSizeChange = function(self, size) log('size ' .. size) end\n"
                                "  c.onOpen = function(self, previous) log('open ' .. tostring(self == c) .. ' ' .. tostring(previous and previous:getName())) end\n"
                                "  c.onClose = function(self) log('close ' .. tostring(self == c)) end\n"
                                "end"),
                  "");
    }
    void TearDown() override
    {
        m_container.reset();
        m_script.reset();
        GameTest::TearDown();
    }

    // A container holding items 100, 101, ... on its page, watched by the script as `c`.
    void open(uint8_t capacity, int items, bool hasPages, uint16_t size, uint16_t firstIndex = 0)
    {
        m_container = std::make_shared<Container>(ContainerId, capacity, "bag", Item::create(139), false, true, hasPages, size, firstIndex);
        std::vector<ItemPtr> page;
        for (int k = 0; k < items; ++k)
            page.push_back(Item::create(100 + k));
        m_container->onAddItems(page);
        push_luavalue(m_container);
        g_lua.setGlobal("c");
        ASSERT_EQ(m_script->run("watch(c)"), "");
    }

    std::string events()
    {
        const std::string text = m_script->eval("table.concat(events, ', ')");
        EXPECT_EQ(m_script->run("events = {}"), "");
        return text;
    }
    std::string ids() const
    {
        std::string text;
        for (const ItemPtr& item : m_container->getItems())
            text += (text.empty() ? "" : " ") + std::to_string(item->getId());
        return text;
    }
    // Every item of the page at (65535, id OR 64, its page slot).
    void expectSlotPositions() const
    {
        for (int slot = 0; slot < m_container->getItemsCount(); ++slot)
            EXPECT_EQ(m_container->getItem(slot)->getPosition(), Position(65535, ContainerId | 64, static_cast<uint8_t>(slot))) << slot;
    }

    std::optional<qentest::GameScript> m_script;
    ContainerPtr m_container;
};

TEST_F(ContainerTest, AFullPageGetsSlotZeroPushingItsLastItemOut)
{
    for (const bool hasPages : { false, true }) {
        SCOPED_TRACE(hasPages);
        open(8, 8, hasPages, 8);
        m_container->onAddItem(Item::create(120), 0);
        EXPECT_EQ(events(), "size 7, remove 7 107, size 9, add 0 120");
        EXPECT_EQ(ids(), "120 100 101 102 103 104 105 106");
        EXPECT_EQ(m_container->getSize(), 9);
        expectSlotPositions();
    }
}

TEST_F(ContainerTest, AdditionsInTheMiddleAtTheBackAndOnALaterPage)
{
    open(8, 3, true, 30, 16);
    m_container->onAddItem(Item::create(120), 17);
    m_container->onAddItem(Item::create(121), 20);
    EXPECT_EQ(events(), "size 31, add 1 120, size 32, add 4 121");
    EXPECT_EQ(ids(), "100 120 101 102 121");
    expectSlotPositions();

    // Page slot 8 and beyond lie on a later page: only the size grows.
    m_container->onAddItem(Item::create(122), 24);
    m_container->onAddItem(Item::create(123), 300);
    EXPECT_EQ(events(), "size 33, size 34");
    EXPECT_EQ(ids(), "100 120 101 102 121");
}

TEST_F(ContainerTest, ARemovalSlidesTheNextPagesFirstItemIn)
{
    open(8, 8, true, 20);
    const ItemPtr removed = m_container->getItem(2);
    m_container->onRemoveItem(2, Item::create(130));
    EXPECT_EQ(events(), "size 21, add 7 130, size 19, remove 2 102");
    EXPECT_EQ(ids(), "100 101 103 104 105 106 107 130");
    EXPECT_EQ(m_container->getSize(), 19);
    expectSlotPositions();

    m_container->onRemoveItem(0, nullptr);
    EXPECT_EQ(events(), "size 18, remove 0 100");
    expectSlotPositions();
    // Beyond the page's items, the removed item lay on a later page.
    m_container->onRemoveItem(7, nullptr);
    EXPECT_EQ(events(), "size 17");
    EXPECT_EQ(m_container->getItemsCount(), 7);
}

TEST_F(ContainerTest, AnUpdateReplacesTheItemInItsSlot)
{
    open(8, 3, false, 3);
    const ItemPtr old = m_container->getItem(1);
    const ItemPtr item = Item::create(125);
    m_container->onUpdateItem(1, item);
    EXPECT_EQ(events(), "update 1 125 101");
    EXPECT_EQ(ids(), "100 125 102");
    EXPECT_EQ(m_container->getSize(), 3);
    expectSlotPositions();
}

TEST_F(ContainerTest, SlotsOutsideThePageChangeNothing)
{
    struct Case
    {
        const char* name;
        bool hasPages;
        int firstIndex;
        void (*call)(Container&);
    };
    const Case cases[] = {
        { "remove below the page", true, 8, [](Container& c) { c.onRemoveItem(7, nullptr); } },
        { "remove at the count", false, 0, [](Container& c) { c.onRemoveItem(3, nullptr); } },
        { "remove far beyond", false, 0, [](Container& c) { c.onRemoveItem(70000, Item::create(130)); } },
        { "update at the count", true, 0, [](Container& c) { c.onUpdateItem(3, Item::create(130)); } },
        { "update below 0", false, 0, [](Container& c) { c.onUpdateItem(-1, Item::create(130)); } },
        { "add below 0", false, 0, [](Container& c) { c.onAddItem(Item::create(130), -1); } },
        { "add below the page", true, 8, [](Container& c) { c.onAddItem(Item::create(130), 7); } },
        { "add above the count", true, 0, [](Container& c) { c.onAddItem(Item::create(130), 5); } },
        { "add at the capacity", false, 0, [](Container& c) { c.onAddItem(Item::create(130), 8); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(8, 3, c.hasPages, 20, static_cast<uint16_t>(c.firstIndex));
        qentest::LogCapture log;
        c.call(*m_container);
        EXPECT_NE(log.text().find("slot not found"), std::string::npos) << log.text();
        EXPECT_EQ(events(), "");
        EXPECT_EQ(ids(), "100 101 102");
        EXPECT_EQ(m_container->getSize(), 20);
        expectSlotPositions();
    }
}

TEST_F(ContainerTest, ScriptsReadThePageBySlot)
{
    open(8, 3, true, 40, 8);
    EXPECT_EQ(m_script->eval("c:getItem(-1)"), "nil");
    EXPECT_EQ(m_script->eval("c:getItem(3)"), "nil");
    EXPECT_EQ(m_script->eval("c:getItem(2):getId()"), "102");
    EXPECT_EQ(m_script->eval("(function() local s = '' for _, i in ipairs(c:getItems()) do s = s .. i:getId() .. ' ' end return s end)()"),
              "100 101 102 ");
    EXPECT_EQ(m_script->eval("(function() local p = c:getSlotPosition(2) return p.x .. ',' .. p.y .. ',' .. p.z end)()"), "65535,69,2");
    EXPECT_EQ(m_script->eval("table.concat({ c:getId(), c:getCapacity(), c:getName(), c:getItemsCount(), c:getSize(), c:getFirstIndex(),"
                             " c:getContainerItem():getId(), tostring(c:hasParent()), tostring(c:isUnlocked()), tostring(c:hasPages()),"
                             " tostring(c:isClosed()) }, ' ')"),
              "5 8 bag 3 40 8 139 false true true false");
}

TEST_F(ContainerTest, OpeningAndClosing)
{
    open(8, 2, false, 2);
    const auto previous = std::make_shared<Container>(ContainerId, 4, "old bag", nullptr, false, true, false, 0, 0);
    m_container->onOpen(previous);
    m_container->onOpen(nullptr);
    m_container->onClose();
    EXPECT_EQ(events(), "open true old bag, open true nil, close true");
    EXPECT_TRUE(m_container->isClosed());
    // A closed container keeps its items for the scripts that hold it.
    EXPECT_EQ(m_script->eval("c:getItem(1):getId()"), "101");
}

TEST_F(ContainerTest, FindingAnItemByIdSubtypeAndTier)
{
    open(8, 0, false, 0);
    const auto item = [](int id, int subType, uint8_t tier) {
        ItemPtr made = Item::create(id);
        made->setCountOrSubType(static_cast<uint16_t>(subType));
        made->setTier(tier);
        return made;
    };
    const ItemPtr water = item(140, 1, 0);
    const ItemPtr wine = item(140, 2, 0);
    const ItemPtr plainTier0 = item(100, 0, 0);
    const ItemPtr plainTier2 = item(100, 0, 2);
    m_container->onAddItems({ water, plainTier2, wine, plainTier0 });

    struct Case
    {
        uint32_t id;
        int subType;
        uint8_t tier;
        ItemPtr found;
    };
    const Case cases[] = {
        { 140, -1, 0, water }, { 140, 2, 0, wine },        { 140, 3, 0, nullptr },     { 100, -1, 0, plainTier0 },
        { 100, -1, 2, plainTier2 }, { 100, 0, 1, nullptr }, { 101, -1, 0, nullptr }, { 140, 1, 2, nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_container->findItemById(c.id, c.subType, c.tier), c.found) << c.id << " " << c.subType << " " << int{ c.tier };
}

} // namespace
