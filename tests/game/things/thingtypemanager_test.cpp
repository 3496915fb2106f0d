#include "game/kit/datwriter.h"
#include "game/kit/thingstest.h"
#include "game/things/dat/datattribute.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "app/core/crypt.h"
#include "app/core/threadpool.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using namespace qentest;

namespace {

std::string runLua(const char* code)
{
    lua_State* L = g_lua.getCurrentState();
    if (luaL_dostring(L, code) != 0)
        return lua_tostring(L, -1);
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_settop(L, 0);
    return result;
}

class ThingTypeManagerTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        setVersion(772);
    }

    // Items 100 to 100 + items - 1, the other categories with one record each.
    static std::string smallDat(int items, uint32_t signature = 0x4A10ABCD)
    {
        std::vector<DatRecord> records;
        for (int i = 0; i < items + 3; ++i)
            records.push_back(plainDatRecord(static_cast<uint32_t>(i + 1)));
        return datFile(signature, { static_cast<uint16_t>(99 + items), 1, 1, 1 }, records);
    }
};

TEST_F(ThingTypeManagerTest, LookupsAnswerTheNullTypeOutsideTheLists)
{
    const ThingTypePtr& null = g_things.getNullThingType();
    {
        LogCapture log;
        EXPECT_EQ(g_things.getThingType(0, ThingCategoryItem), null);
        EXPECT_EQ(log.text(), "");
    }
    LogCapture log;
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryItem), null);
    EXPECT_EQ(g_things.getThingType(0, 4), null);
    EXPECT_EQ(g_things.getRawThingType(1, ThingCategoryEffect), nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("Invalid thing type client id 1 in category 0"), std::string::npos) << text;
    EXPECT_NE(text.find("Invalid thing type client id 0 in category 4"), std::string::npos) << text;
    EXPECT_NE(text.find("Invalid thing type client id 1 in category 2"), std::string::npos) << text;
    EXPECT_EQ(errorOf([] { g_things.getThingTypes(4); }), "invalid thing type category 4");
}

TEST_F(ThingTypeManagerTest, LoadDatFillsEveryCategory)
{
    writeFile("things.dat", smallDat(3));
    runLua("g_things = { onLoadDat = function(path) loaded = path end }");
    ASSERT_TRUE(g_things.loadDat("/things"));

    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getDatSignature(), 0x4A10ABCDu);
    EXPECT_EQ(g_things.getContentRevision(), 0xABCD);
    EXPECT_EQ(g_things.getDatSha256(), Crypt::sha256(smallDat(3)));
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 103u);
    EXPECT_TRUE(g_things.getThingType(99, ThingCategoryItem)->isNull());
    EXPECT_EQ(g_things.getThingType(102, ThingCategoryItem)->getSprites(), std::vector<uint32_t>{ 3 });
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryMissile)->getSprites(), std::vector<uint32_t>{ 6 });
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryMissile)->getCategory(), ThingCategoryMissile);
    EXPECT_EQ(runLua("return loaded"), "/things.dat");

    // The same file named with its extension.
    runLua("loaded = nil");
    ASSERT_TRUE(g_things.loadDat("/things.dat"));
    EXPECT_EQ(runLua("return loaded"), "/things.dat");
}

TEST_F(ThingTypeManagerTest, SmallItemCountLoadsNoItemRecord)
{
    writeFile("few.dat", datFile(1, { 50, 0, 0, 0 }, {}));
    ASSERT_TRUE(g_things.loadDat("/few.dat"));
    const ThingTypeList& items = g_things.getThingTypes(ThingCategoryItem);
    EXPECT_EQ(items.size(), 51u);
    for (const ThingTypePtr& type : items)
        EXPECT_EQ(type, g_things.getNullThingType());
}

TEST_F(ThingTypeManagerTest, FailedLoadKeepsTheListsItHad)
{
    writeFile("good.dat", smallDat(3));
    ASSERT_TRUE(g_things.loadDat("/good.dat"));
    const ThingTypePtr before = g_things.getThingType(100, ThingCategoryItem);
    const size_t recordSize = datRecord(plainDatRecord(1)).size();

    // A file of many records is read on two cores and hashed beside the
    // reading; a few records and a cut header take the one-thread way.
    // A record of many that never ends its attributes, the ones before it
    // common.
    auto corruptAt = [](size_t at) {
        std::vector<DatRecord> records(9003, plainDatRecord(1));
        records[at].attributes = std::string(300, static_cast<char>(ThingAttrStackable));
        return datFile(9, { 9099, 1, 1, 1 }, records);
    };
    struct Case
    {
        const char* name;
        std::string bytes;
        uint32_t signature;
        const char* error;
    };
    const Case cases[] = {
        { "inside the 10th record", smallDat(12, 7).substr(0, 12 + 9 * recordSize + 3), 7, "read failed" },
        { "inside the 1000th record of many", smallDat(9000, 8).substr(0, 12 + 999 * recordSize + 3), 8, "read failed" },
        { "inside the 6000th record of many", smallDat(9000, 8).substr(0, 12 + 5999 * recordSize + 3), 8, "read failed" },
        { "the 1000th record of many corrupt", corruptAt(999), 9, "corrupt data (id: 1099," },
        { "the 6000th record of many corrupt", corruptAt(5999), 9, "corrupt data (id: 6099," },
        { "inside the header", smallDat(3).substr(0, 9), 0x4A10ABCD, "read failed" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        writeFile("cut.dat", test.bytes);
        LogCapture log;
        EXPECT_FALSE(g_things.loadDat("/cut"));
        const std::string text = log.text();
        EXPECT_NE(text.find("Failed to read dat '/cut.dat': "), std::string::npos) << text;
        EXPECT_NE(text.find(test.error), std::string::npos) << text;
        EXPECT_EQ(text.find("Failed to read dat", text.find("Failed to read dat") + 1), std::string::npos) << text;
        EXPECT_EQ(text.back() == '\n' ? text[text.size() - 2] : text.back(), '\'');

        EXPECT_FALSE(g_things.isDatLoaded());
        EXPECT_EQ(g_things.getDatSignature(), test.signature);
        EXPECT_EQ(g_things.getDatSha256(), Crypt::sha256(test.bytes));
        EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem), before);
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 103u);
    }

    EXPECT_FALSE(g_things.loadDat("/missing"));
    EXPECT_EQ(g_things.getDatSha256(), "");
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem), before);

    // A good file of many records hashes whole.
    writeFile("many.dat", smallDat(9000));
    ASSERT_TRUE(g_things.loadDat("/many"));
    EXPECT_EQ(g_things.getDatSha256(), Crypt::sha256(smallDat(9000)));
}

TEST_F(ThingTypeManagerTest, FullCountReachesTheLastId)
{
    std::vector<DatRecord> records(65535, plainDatRecord(9));
    writeFile("full.dat", datFile(1, { 99, 0, 0, 65535 }, records));
    ASSERT_TRUE(g_things.loadDat("/full.dat"));
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 65536u);
    EXPECT_EQ(g_things.getThingType(65535, ThingCategoryMissile)->getId(), 65535);
}

// A load's types share blocks that later loads take again once the types
// are gone: a type still held from an older load keeps its own.
TEST_F(ThingTypeManagerTest, TypesHeldAcrossReloadsKeepTheirSprites)
{
    // Big enough for blocks that are kept for the next load.
    constexpr int Items = 4000;
    auto file = [](uint32_t firstSprite) {
        std::vector<DatRecord> records;
        for (int i = 0; i < Items + 3; ++i)
            records.push_back(plainDatRecord(firstSprite + static_cast<uint32_t>(i)));
        return datFile(1, { static_cast<uint16_t>(99 + Items), 1, 1, 1 }, records);
    };
    writeFile("first.dat", file(1));
    writeFile("second.dat", file(20000));
    ASSERT_TRUE(g_things.loadDat("/first.dat"));
    const ThingTypePtr held = g_things.getThingType(100 + Items - 1, ThingCategoryItem);
    const ThingTypePtr missile = g_things.getThingType(1, ThingCategoryMissile);

    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(g_things.loadDat(round % 2 == 0 ? "/second.dat" : "/first.dat"));
        if (g_threadPool)
            g_threadPool->wait();
    }
    ASSERT_TRUE(g_things.loadDat("/second.dat"));
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getSprites(), std::vector<uint32_t>{ 20000 });
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryMissile)->getSprites(), std::vector<uint32_t>{ 20000 + Items + 2 });

    // The list of ids is made once, whichever thread asks first.
    std::vector<std::thread> readers;
    std::vector<std::vector<uint32_t>> seen(4);
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] { seen[i] = held->getSprites(); });
    for (std::thread& reader : readers)
        reader.join();
    for (const std::vector<uint32_t>& ids : seen)
        EXPECT_EQ(ids, std::vector<uint32_t>{ Items });
    EXPECT_EQ(std::vector<uint32_t>(held->getSpriteIds().begin(), held->getSpriteIds().end()), std::vector<uint32_t>{ Items });
    EXPECT_EQ(missile->getSprites(), std::vector<uint32_t>{ Items + 3 });
    EXPECT_EQ(&held->getSprites(), &held->getSprites());
}

// A load makes the common records' types itself; every value must be the
// one the record reader gives for the same bytes, in every layout, with
// records it leaves to that reader (lens help) among them, in a small file
// and in large ones.
TEST_F(ThingTypeManagerTest, LoadedTypesMatchTheRecordReader)
{
    struct Layout
    {
        uint16_t version;
        std::vector<int> features;
    };
    const Layout layouts[] = { { 772, {} }, { 772, { Kvc::GameNegativeOffset } }, { 772, { Kvc::GameSpritesU32 } }, { 750, {} } };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(testing::Message() << "version " << layout.version << " features " << layout.features.size());
        g_gameHook = GameHook();
        g_gameHook.setClientVersion(layout.version);
        for (int feature : layout.features)
            g_gameHook.setFeature(feature, true);
        const bool wide = g_gameHook.getFeature(Kvc::GameSpritesU32);
        const bool hasPatternZ = layout.version >= 755;

        // The byte of the attribute in this layout, with a payload of 16-bit
        // words; nothing where the layout has no such attribute.
        auto attribute = [&](ThingAttr attr, std::initializer_list<uint16_t> words) {
            for (int byte = 0; byte < 255; ++byte) {
                if (translateDatAttribute(static_cast<uint8_t>(byte), layout.version) != attr)
                    continue;
                std::string out(1, static_cast<char>(byte));
                if (attr != ThingAttrDisplacement || hasPatternZ) {
                    for (uint16_t word : words)
                        out.append({ static_cast<char>(word & 0xFF), static_cast<char>(word >> 8) });
                }
                return out;
            }
            return std::string();
        };
        auto record = [&](std::string attributes, uint32_t firstSprite) {
            DatRecord r = plainDatRecord(firstSprite);
            r.attributes = std::move(attributes);
            if (!hasPatternZ)
                r.groups.front().patternZ.reset();
            return r;
        };
        std::vector<DatRecord> kinds;
        kinds.push_back(record(attribute(ThingAttrGround, { 150 }) + attribute(ThingAttrStackable, {}), 1));
        kinds.push_back(record(attribute(ThingAttrLight, { 7, 215 }) + attribute(ThingAttrWritable, { 300 }) +
                                   attribute(ThingAttrElevation, { 8 }) + attribute(ThingAttrMinimapColor, { 0xD7 }) +
                                   attribute(ThingAttrCloth, { 4 }) + attribute(ThingAttrDisplacement, { 0xFFFE, 3 }),
                               2));
        kinds.push_back(record(attribute(ThingAttrLensHelp, { 1112 }), 3));
        DatRecord large = record(attribute(ThingAttrNotWalkable, {}), 0);
        DatFrameGroup& group = large.groups.front();
        group.width = group.height = 2;
        group.exactSize = 64;
        group.layers = 2;
        group.patternX = 3;
        group.phases = 2;
        group.sprites.clear();
        for (uint32_t i = 0; i < 48; ++i)
            group.sprites.push_back(70000 + i);
        kinds.push_back(large);
        kinds.push_back(record("", 4));
        kinds.push_back(record(attribute(ThingAttrMinimapColor, { 12 }), 5));
        kinds.push_back(record(attribute(ThingAttrLensHelp, { 1100 }), 6));

        // Many records are read on two cores, the common ones after the
        // first part on the second; the others, wherever they stand, on the
        // first in file order.
        auto many = [&](std::initializer_list<size_t> lensHelpAt) {
            std::vector<DatRecord> records;
            const size_t common[] = { 0, 1, 3, 4, 5 };
            for (size_t i = 0; i < 5000; ++i) {
                DatRecord next = kinds[common[i % std::size(common)]];
                if (!next.groups.front().sprites.empty())
                    next.groups.front().sprites.front() = static_cast<uint32_t>(i);
                records.push_back(std::move(next));
            }
            for (size_t at : lensHelpAt)
                records[at] = kinds[2];
            return records;
        };
        struct File
        {
            const char* name;
            std::vector<DatRecord> records;
        };
        const File files[] = {
            { "a few records", kinds },
            { "many records, other ones near the end", many({ 4000, 4990 }) },
            { "many records, another one near the start", many({ 1000 }) },
            { "many records, another one past the first thousands", many({ 2500 }) },
        };
        for (const File& file : files) {
            SCOPED_TRACE(file.name);
            const std::vector<DatRecord>& records = file.records;
            const std::array<uint16_t, 4> counts{ static_cast<uint16_t>(99 + records.size() - 3), 1, 1, 1 };
            const std::string bytes = datFile(7, counts, records, DatLayout{ wide });
            writeFile("layouts.dat", bytes);
            ASSERT_TRUE(g_things.loadDat("/layouts.dat"));
            // The record reader goes through the same bytes from past the
            // header on.
            const FileStreamPtr stream = streamOf(bytes);
            stream->seek(12);

            size_t next = 0;
            for (uint8_t category = 0; category < ThingLastCategory; ++category) {
                for (uint16_t id = category == ThingCategoryItem ? 100 : 1; id <= counts[category]; ++id) {
                    SCOPED_TRACE(testing::Message() << "record " << next);
                    const ThingType& loaded = *g_things.getThingType(id, category);
                    ThingType read;
                    read.unserialize(id, static_cast<ThingCategory>(category), *stream);
                    ++next;
                    expectSameType(loaded, read);
                }
            }
        }
    }
}

TEST_F(ThingTypeManagerTest, FindByAttributeWalksOneCategory)
{
    // Items 100 and 101, then creature 1.
    std::vector<DatRecord> records(3, plainDatRecord());
    records[1].attributes = std::string(1, static_cast<char>(ThingAttrContainer));
    records[2].attributes = std::string(1, static_cast<char>(ThingAttrContainer));
    writeFile("found.dat", datFile(1, { 101, 1, 0, 0 }, records));
    ASSERT_TRUE(g_things.loadDat("/found.dat"));

    const ThingTypeList containers = g_things.findThingTypeByAttr(ThingAttrContainer, ThingCategoryItem);
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers.front()->getId(), 101);
    const ThingTypeList creatures = g_things.findThingTypeByAttr(ThingAttrContainer, ThingCategoryCreature);
    ASSERT_EQ(creatures.size(), 1u);
    EXPECT_EQ(creatures.front()->getId(), 1);
    for (uint8_t category = 0; category <= 5; ++category)
        EXPECT_TRUE(g_things.findThingTypeByAttr(ThingLastAttr, category).empty());
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrContainer, 4).empty());
}

TEST_F(ThingTypeManagerTest, ClearKeepsAnsweringTheNullType)
{
    writeFile("good.dat", smallDat(1));
    ASSERT_TRUE(g_things.loadDat("/good.dat"));
    const ThingTypePtr null = g_things.getNullThingType();
    g_things.clear();
    LogCapture log;
    EXPECT_EQ(g_things.getThingType(0, ThingCategoryItem), null);
    EXPECT_NE(log.text().find("Invalid thing type client id 0 in category 0"), std::string::npos);
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_TRUE(g_things.getThingTypes(ThingCategoryItem).empty());
}

}
