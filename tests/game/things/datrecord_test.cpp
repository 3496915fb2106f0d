#include "game/kit/datwriter.h"
#include "game/kit/thingstest.h"
#include "game/things/dat/datbytes.h"
#include "game/things/types/thingtype.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory_resource>
#include <vector>

using namespace qentest;

namespace {

class DatRecordTest : public ThingsTest
{
protected:
    // The record read as item 100; the stream's position after it. A load
    // reads the same bytes from memory into a shared sprite store, by a
    // walker of its own for the common records: both readers must agree on
    // every value, the end of the record and the failure text.
    std::pair<ThingTypePtr, uint32_t> read(const std::string& bytes, ThingCategory category = ThingCategoryItem)
    {
        std::pmr::monotonic_buffer_resource store;
        auto inMemory = std::make_shared<ThingType>();
        DatBytes memory("record", bytes, 0);
        std::string memoryError;
        try {
            inMemory->unserialize(100, category, memory, &store);
        } catch (const std::exception& e) {
            memoryError = reason(e.what());
        }
        auto type = std::make_shared<ThingType>();
        FileStreamPtr stream = streamOf(bytes);
        try {
            type->unserialize(100, category, *stream);
        } catch (const std::exception& e) {
            EXPECT_EQ(memoryError, reason(e.what()));
            throw;
        }
        EXPECT_EQ(memoryError, "");
        if (memoryError.empty()) {
            expectSameType(*inMemory, *type);
            EXPECT_EQ(memory.tell(), stream->tell());
        }
        return { type, stream->tell() };
    }

    // The failure without the file's name.
    static std::string reason(const std::string& what)
    {
        const size_t at = what.find("': ");
        return at == std::string::npos ? what : what.substr(at + 3);
    }

    std::string readError(const std::string& bytes, ThingCategory category = ThingCategoryItem)
    {
        try {
            read(bytes, category);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }

    static std::string withAttributes(const std::string& attributes)
    {
        DatRecord record = plainDatRecord(5);
        record.attributes = attributes;
        return datRecord(record);
    }
};

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

struct AttributeCase
{
    uint16_t version;
    std::string attributes;
    int bit; // -1: no flag
    std::function<void(const ThingType&)> check;
};

TEST_F(DatRecordTest, AttributeBytesFollowTheirVersionLayout)
{
    const AttributeCase cases[] = {
        // 1000 and above
        { 1010, bytes({ 16 }), -1, {} },
        { 1010, bytes({ 17 }), 17, {} },
        { 1010, bytes({ 254 }), 35, {} },
        { 1010, bytes({ 35, 9, 0 }), 44, [](const ThingType& t) { EXPECT_EQ(t.getDefaultAction(), 9); } },
        { 1010, bytes({ 36 }), 36, {} },
        { 1010, bytes({ 253 }), 48, {} },
        { 1010, bytes({ 8, 0x34, 0x12 }), 8, [](const ThingType& t) { EXPECT_EQ(t.getMaxTextLength(), 0x1234); } },
        // 780 to 859
        { 800, bytes({ 8 }), 9, {} },
        { 800, bytes({ 9, 50, 0 }), 8, [](const ThingType& t) { EXPECT_EQ(t.getMaxTextLength(), 50); } },
        { 800, bytes({ 22, 3, 1, 215, 0 }), 22, [](const ThingType& t) { EXPECT_EQ(t.getLight(), Light(3, 215)); } },
        // 755 to 779, the main road
        { 772, bytes({ 23 }), 48, {} },
        { 772, bytes({ 0, 150, 0 }), 0, [](const ThingType& t) { EXPECT_EQ(t.getGroundSpeed(), 150); } },
        { 772, bytes({ 24, 4, 0, 6, 0 }), 25, [](const ThingType& t) { EXPECT_EQ(t.getDisplacement(), Point(4, 6)); } },
        { 772, bytes({ 25, 8, 1 }), 26, [](const ThingType& t) { EXPECT_EQ(t.getElevation(), 8); } },
        { 772, bytes({ 28, 0xD7, 0 }), 29, [](const ThingType& t) { EXPECT_EQ(t.getMinimapColor(), 0xD7); } },
        { 770, bytes({ 23 }), 48, {} },
        // 740 to 754
        { 750, bytes({ 5 }), 7, {} },
        { 750, bytes({ 6 }), 6, {} },
        { 750, bytes({ 7, 20, 0 }), 8, [](const ThingType& t) { EXPECT_EQ(t.getMaxTextLength(), 20); } },
        { 750, bytes({ 20 }), 25, [](const ThingType& t) { EXPECT_EQ(t.getDisplacement(), Point(8, 8)); } },
        { 750, bytes({ 16, 7, 0, 30, 0 }), 22, [](const ThingType& t) { EXPECT_EQ(t.getLight(), Light(7, 30)); } },
        // An unnamed byte reads nothing in any layout.
        { 772, bytes({ 100 }), -1, {} },
        { 1010, bytes({ 100 }), -1, {} },
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " byte " << int(uint8_t(c.attributes[0])));
        g_gameHook = GameHook();
        setVersion(c.version);
        DatRecord record = plainDatRecord(5);
        record.attributes = c.attributes;
        if (c.version < 755)
            record.groups.front().patternZ.reset();
        const std::string data = datRecord(record);
        const auto [type, position] = read(data);
        EXPECT_EQ(type->getFlags(), c.bit < 0 ? 0 : uint64_t{ 1 } << c.bit);
        EXPECT_EQ(position, data.size());
        EXPECT_EQ(type->getSprites(), std::vector<uint32_t>{ 5 });
        if (c.check)
            c.check(*type);
    }
}

TEST_F(DatRecordTest, NegativeOffsetReadsSignedDisplacement)
{
    const std::string record = withAttributes(bytes({ 24, 0xFF, 0xFF, 0x02, 0x00 }));
    setVersion(772);
    EXPECT_EQ(read(record).first->getDisplacement(), Point(65535, 2));
    setVersion(772, { Kvc::GameNegativeOffset });
    EXPECT_EQ(read(record).first->getDisplacement(), Point(-1, 2));
}

TEST_F(DatRecordTest, PlainRecordGivesOneTileOnePhase)
{
    setVersion(772);
    const std::string data = withAttributes("");
    const auto [type, position] = read(data);
    EXPECT_FALSE(type->isNull());
    EXPECT_EQ(type->getId(), 100);
    EXPECT_EQ(type->getCategory(), ThingCategoryItem);
    EXPECT_EQ(type->getSize(), Size(1, 1));
    EXPECT_EQ(type->getAnimationPhases(), 1);
    EXPECT_EQ(type->getTextures().size(), 1u);
    EXPECT_EQ(type->getRealSize(), 0);
    EXPECT_EQ(position, data.size());
}

// The ids of a type read again move between a list of its own (a file
// stream) and a load's store (memory); the list handed out before stays the
// one handed out and follows every read.
TEST_F(DatRecordTest, ReadingAgainRefillsTheListHandedOut)
{
    setVersion(772);
    auto type = std::make_shared<ThingType>();
    type->unserialize(100, ThingCategoryItem, *streamOf(datRecord(plainDatRecord(5))));
    const std::vector<uint32_t>& handed = type->getSprites();
    EXPECT_EQ(handed, std::vector<uint32_t>{ 5 });

    std::pmr::monotonic_buffer_resource store;
    const std::string second = datRecord(plainDatRecord(6));
    DatBytes memory("record", second, 0);
    type->unserialize(100, ThingCategoryItem, memory, &store);
    EXPECT_EQ(&type->getSprites(), &handed);
    EXPECT_EQ(handed, std::vector<uint32_t>{ 6 });
    EXPECT_EQ(std::vector<uint32_t>(type->getSpriteIds().begin(), type->getSpriteIds().end()), handed);

    type->unserialize(100, ThingCategoryItem, *streamOf(datRecord(plainDatRecord(7))));
    EXPECT_EQ(handed, std::vector<uint32_t>{ 7 });
    EXPECT_EQ(std::vector<uint32_t>(type->getSpriteIds().begin(), type->getSpriteIds().end()), handed);
}

TEST_F(DatRecordTest, OnlyWideGroupsCarryAnExactSize)
{
    setVersion(772);
    DatRecord record;
    record.groups.front().width = 2;
    record.groups.front().exactSize = 64;
    record.groups.front().sprites = { 1, 2 };
    const std::string data = datRecord(record);
    const auto [type, position] = read(data);
    EXPECT_EQ(type->getSize(), Size(2, 1));
    EXPECT_EQ(type->getRealSize(), 64);
    EXPECT_EQ(type->getSprites(), (std::vector<uint32_t>{ 1, 2 }));
    EXPECT_EQ(position, data.size());
}

TEST_F(DatRecordTest, AttributeListEndsWithin254Entries)
{
    setVersion(772);
    const std::string fine(254, static_cast<char>(ThingAttrStackable));
    EXPECT_EQ(read(withAttributes(fine)).first->getFlags(), uint64_t{ 1 } << 5);

    std::string corrupt(254, static_cast<char>(ThingAttrStackable));
    corrupt.push_back(static_cast<char>(23));
    EXPECT_EQ(readError(withAttributes(corrupt)), "corrupt data (id: 100, category: 0, count: 255, lastAttr: 252)");
}

TEST_F(DatRecordTest, CreatureGroupsAndTheirWidening)
{
    setVersion(1100, { Kvc::GameIdleAnimations });

    DatRecord none;
    none.groupCount = 0;
    none.groups.clear();
    const std::string empty = datRecord(none);
    const auto [bare, bareEnd] = read(empty, ThingCategoryCreature);
    EXPECT_TRUE(bare->getSprites().empty());
    EXPECT_TRUE(bare->getTextures().empty());
    EXPECT_EQ(bare->getAnimationPhases(), 0);
    EXPECT_EQ(bareEnd, empty.size());

    // Idle 1 x 1, moving 2 x 2: each idle frame becomes four ids.
    DatRecord record;
    record.groupCount = 2;
    DatFrameGroup idle;
    idle.type = 0;
    idle.sprites = { 7 };
    DatFrameGroup moving;
    moving.type = 1;
    moving.width = moving.height = 2;
    moving.sprites = { 1, 2, 3, 4 };
    record.groups = { idle, moving };
    const auto [type, end] = read(datRecord(record), ThingCategoryCreature);
    EXPECT_EQ(type->getSize(), Size(2, 2));
    EXPECT_EQ(type->getSprites(), (std::vector<uint32_t>{ 7, 0, 0, 0, 1, 2, 3, 4 }));

    // The idle group has two layers, the last group one: the widened ids
    // stop at the room the final shape gives.
    record.groups[0].layers = 2;
    record.groups[0].sprites = { 7, 8 };
    const auto [cut, cutEnd] = read(datRecord(record), ThingCategoryCreature);
    EXPECT_EQ(cut->getSprites(), (std::vector<uint32_t>{ 7, 0, 0, 0, 8, 0, 0, 0 }));
}

TEST_F(DatRecordTest, SpriteTotalsStopAt4096)
{
    setVersion(772);
    DatRecord full;
    full.groups.front().width = full.groups.front().height = 4;
    full.groups.front().layers = 2;
    full.groups.front().patternX = 8;
    full.groups.front().patternY = 16;
    full.groups.front().sprites.assign(4096, 3);
    EXPECT_EQ(read(datRecord(full)).first->getSprites().size(), 4096u);

    // One more (17 x 241 tiles): refused before any id is read, so the
    // missing ids do not matter.
    DatRecord over;
    over.groups.front().width = 17;
    over.groups.front().height = 241;
    EXPECT_EQ(readError(datRecord(over)), "a thing type has more than 4096 sprites");

    // Counts whose product wraps 32 bits are refused too.
    DatRecord huge;
    huge.groups.front() = DatFrameGroup{ {}, 255, 255, 32, 255, 255, 255, 255, 255, {}, {} };
    EXPECT_EQ(readError(datRecord(huge)), "a thing type has more than 4096 sprites");
}

TEST_F(DatRecordTest, CutRecordsFailWithTheReadError)
{
    setVersion(772);
    const std::string data = withAttributes(bytes({ 0, 150, 0 }));
    for (size_t cut : { size_t{ 0 }, size_t{ 2 }, size_t{ 5 }, data.size() - 1 })
        EXPECT_NE(readError(data.substr(0, cut)).find("read failed"), std::string::npos) << cut;
}

TEST_F(DatRecordTest, EnhancedAnimationBlockFillsTheAnimator)
{
    setVersion(1100, { Kvc::GameEnhancedAnimations });
    DatRecord record;
    record.groups.front().phases = 3;
    record.groups.front().animation = datAnimationBlock(1, 0x102, -1, { { 0, 10 }, { 70000, 70001 }, { 50, 60 } });
    record.groups.front().sprites = { 1, 2, 3 };
    const std::string data = datRecord(record);
    const auto [type, position] = read(data);
    EXPECT_EQ(position, data.size());
    const Animator* animator = type->getIdleAnimator();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->getAnimationPhases(), 3);
    EXPECT_FALSE(animator->isAsync());
    EXPECT_EQ(animator->getLoop(), 2);
    EXPECT_EQ(animator->getStartPhase(), -1);
    EXPECT_LT(animator->getCurrentPhase(), 3);
    EXPECT_EQ(animator->getPhaseDurations()[1], (Animator::PhaseDuration{ 70000 & 0xFFFF, 70001 & 0xFFFF }));
    EXPECT_EQ(animator->getMinDuration(), 50);
}

}
