#include "app/core/logger.h"
#include "game/kit/assetmessages.h"
#include "game/kit/datwriter.h"
#include "game/kit/thingstest.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qentest;

namespace {

const std::string Dir = "/things/1300/";

std::string sheetEntry(int first, int last, int layout, const std::string& file)
{
    return R"({"type": "sprite", "file": ")" + file + R"(", "spritetype": )" + std::to_string(layout) +
           R"(, "firstspriteid": )" + std::to_string(first) + R"(, "lastspriteid": )" + std::to_string(last) + "}";
}

const std::string AppearancesEntry = R"({"type": "appearances", "file": "appearances.dat"})";
const std::string StaticDataEntry = R"({"type": "staticdata", "file": "staticdata.dat"})";
const std::string ProficienciesEntry = R"({"type": "proficiencies", "file": "proficiencies.json"})";

class AssetDirectoryTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        setVersion(1310);
    }

    void writeAsset(const std::string& name, const std::string& bytes, const std::string& dir = Dir)
    {
        writeFile(dir.substr(1) + name, bytes);
    }
    void writeCatalog(const std::vector<std::string>& entries, const std::string& dir = Dir)
    {
        std::string text = "[";
        for (size_t i = 0; i < entries.size(); ++i)
            text += (i ? ", " : "") + entries[i];
        writeAsset("catalog-content.json", text + "]", dir);
    }

    // Items 100 and 102 (the later 102 wins), one outfit, one missile and
    // no effects; two sheets of 144 and 36 sprites.
    void writeDirectory()
    {
        writeCatalog({ R"({"type": "appearances", "file": "missing.dat"})", sheetEntry(1, 144, 0, "small.lzma"),
                       sheetEntry(145, 180, 3, "big.lzma"), AppearancesEntry, StaticDataEntry, R"({"file": "untyped"})",
                       R"({"type": 7})", ProficienciesEntry });
        writeAsset("assets.json.sha256", "5e1f00d\n");
        appearances::Appearances file;
        addObject(file, 100, { 1 })->set_name("Apple");
        addObject(file, 102, { 2 })->set_name("Old");
        addObject(file, 102, { 145 })->set_name("Shield");
        appearances::Appearance* outfit = file.add_outfit();
        outfit->set_id(35);
        addFrameGroup(*outfit, appearances::FIXED_FRAME_GROUP_OUTFIT_IDLE, { 3 });
        file.add_missile()->set_id(4);
        writeAsset("appearances.dat", fileBytes(file));
    }

    void expectLoadedDirectory()
    {
        const ThingTypeList& items = g_things.getThingTypes(ThingCategoryItem);
        ASSERT_EQ(items.size(), 103u);
        EXPECT_EQ(items[100]->getName(), "Apple");
        EXPECT_EQ(items[102]->getName(), "Shield");
        EXPECT_EQ(items[102]->getSize(), Size(2, 2));
        EXPECT_TRUE(items[101]->isNull());
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), 36u);
        ASSERT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), 1u);
        EXPECT_TRUE(g_things.getThingTypes(ThingCategoryEffect)[0]->isNull());
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 5u);
        EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 181);
        EXPECT_EQ(g_spriteAppearances.getPath(), Dir);
    }
};

TEST_F(AssetDirectoryTest, LoadsSheetsAndOneTypePerAppearance)
{
    writeDirectory();
    EXPECT_TRUE(g_things.loadAppearances(Dir));
    expectLoadedDirectory();
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getAppearancesHash(), "5e1f00d\n");
    bool loading = false;
    const SpriteSheetPtr big = g_spriteAppearances.getSheetBySpriteId(170, loading, false);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->file, "big.lzma");
    EXPECT_EQ(big->state.load(), SpriteSheet::NotLoaded);
}

TEST_F(AssetDirectoryTest, SheetRangesClampAndCount)
{
    struct Case
    {
        std::vector<std::string> sheets;
        int spritesCount;
    };
    const Case cases[] = {
        { { sheetEntry(1, 500, 0, "a"), sheetEntry(1, 300, 0, "b"), sheetEntry(1100, 1200, 0, "c") }, 1201 },
        { {}, 1 },
    };
    writeAsset("appearances.dat", "");
    for (const Case& c : cases) {
        std::vector<std::string> entries = c.sheets;
        entries.push_back(AppearancesEntry);
        writeCatalog(entries);
        g_things.clear();
        ASSERT_TRUE(g_things.loadAppearances(Dir));
        EXPECT_EQ(g_spriteAppearances.getSpritesCount(), c.spritesCount);
    }

    writeCatalog({ sheetEntry(1, 2000, 0, "long.lzma"), AppearancesEntry });
    g_things.clear();
    ASSERT_TRUE(g_things.loadAppearances(Dir));
    bool loading = false;
    ASSERT_TRUE(g_spriteAppearances.getSheetBySpriteId(144, loading, false));
    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(144, loading, false)->lastId, 144);
    EXPECT_FALSE(g_spriteAppearances.getSheetBySpriteId(145, loading, false));
    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 145);
}

TEST_F(AssetDirectoryTest, MissingHashFileStillLoads)
{
    writeDirectory();
    std::filesystem::remove(m_data.path() / "things/1300/assets.json.sha256");
    LogCapture log;
    EXPECT_TRUE(g_things.loadAppearances(Dir));
    EXPECT_NE(log.text().find("Cannot load asset hash identifier from assets.json.sha256: "), std::string::npos);
    EXPECT_EQ(g_things.getAppearancesHash(), "appearancesHash");
}

TEST_F(AssetDirectoryTest, CatalogueIsReadOncePerDirectory)
{
    writeDirectory();
    ASSERT_TRUE(g_things.loadAppearances(Dir));
    writeAsset("catalog-content.json", "not json");
    EXPECT_TRUE(g_things.loadAppearances(Dir));
    g_things.clear();
    EXPECT_FALSE(g_things.loadAppearances(Dir));
}

TEST_F(AssetDirectoryTest, BadDirectoriesFailAndKeepWhatWasLoaded)
{
    writeDirectory();
    ASSERT_TRUE(g_things.loadAppearances(Dir));

    const std::string bad = "/things/bad/";
    appearances::Appearances tooMany;
    auto* info = addObject(tooMany, 100, { 1 })->mutable_frame_group(0)->mutable_sprite_info();
    info->set_pattern_width(64);
    info->set_pattern_height(65);
    struct Case
    {
        const char* name;
        std::string catalog;
        std::string appearances;
        std::string error;
    };
    const Case cases[] = {
        { "not json", "[{", "", "[json.exception.parse_error.101] parse error" },
        { "entry not an object", "[5]", "", "[json.exception.type_error.302] type must be object, but is number" },
        { "file not a string", R"([{"type": "appearances", "file": 3}])", "", "[json.exception.type_error.302] type must be string, but is number" },
        { "sprite number missing", R"([{"type": "sprite", "file": "a"}])", "", "[json.exception.out_of_range.403] key 'lastspriteid' not found" },
        { "no appearances entry", R"([{"type": "sprite", "file": "a", "spritetype": 0, "firstspriteid": 1, "lastspriteid": 2}])", "", "" },
        { "no message", "[" + AppearancesEntry + "]", "\xff\xff\xff\xff", "Couldn't parse appearances lib." },
        { "too many sprites", "[" + AppearancesEntry + "]", fileBytes(tooMany), "a thing type has more than 4096 sprites" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAsset("catalog-content.json", c.catalog, bad);
        writeAsset("appearances.dat", c.appearances, bad);
        LogCapture log;
        EXPECT_FALSE(g_things.loadAppearances(bad));
        const std::string text = log.text();
        EXPECT_NE(text.find("Failed to load '/things/bad/' (Appearances): " + c.error), std::string::npos) << text;
        expectLoadedDirectory();
        g_things.clear();
        ASSERT_TRUE(g_things.loadAppearances(Dir));
    }
}

TEST_F(AssetDirectoryTest, OverlayAddsItemFlagsToTheDatTypes)
{
    setVersion(1310, { Kvc::GameLoadSprInsteadProtobuf });
    writeFile("things/1310/things.dat", datFile(0x4A10, { 102, 0, 0, 0 }, { plainDatRecord(1), plainDatRecord(2), plainDatRecord(3) }));
    ASSERT_TRUE(g_things.loadDat("/things/1310/things"));

    appearances::Appearances overlay;
    addObject(overlay, 101, {})->mutable_flags()->set_take(true);
    addObject(overlay, 5000, {})->mutable_flags()->set_take(true);
    auto* coin = addObject(overlay, 102, {})->mutable_flags();
    coin->set_unpass(true);
    coin->mutable_market()->set_name("Gold Coin");
    writeFile("things/1310/appearances.dat", fileBytes(overlay));

    LogCapture log;
    EXPECT_TRUE(g_things.loadAppearances("/things/1310/appearances"));
    const std::string text = log.text();
    EXPECT_NE(text.find("Invalid thing type client id 5000 in category 0"), std::string::npos) << text;
    EXPECT_NE(text.find("Cannot load asset hash identifier"), std::string::npos);
    // take is bit 17, unpass bit 13.
    EXPECT_TRUE(g_things.getThingType(101, ThingCategoryItem)->getFlags() & (uint64_t{ 1 } << 17));
    EXPECT_TRUE(g_things.getThingType(102, ThingCategoryItem)->getFlags() & (uint64_t{ 1 } << 13));
    EXPECT_EQ(g_things.getThingType(102, ThingCategoryItem)->getSprites(), (std::vector<uint32_t>{ 3 }));
    EXPECT_EQ(g_things.getCyclopediaItemName(102), "Gold Coin");
    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 0);

    writeFile("things/1310/appearances.dat", "\xff\xff\xff\xff");
    LogCapture broken;
    EXPECT_FALSE(g_things.loadAppearances("/things/1310/appearances"));
    EXPECT_NE(broken.text().find("Failed to load '/things/1310/appearances' (Appearances): Couldn't parse appearances.dat."), std::string::npos);
}

TEST_F(AssetDirectoryTest, StaticDataGivesTheRaces)
{
    writeDirectory();
    staticdata::Staticdata file;
    addMonster(file, 5, "Rat", 21)->set_category(3);
    staticdata::Creature* bat = addMonster(file, 6, "Bat", 35);
    bat->mutable_outfit()->set_lookitem(300);
    staticdata::Creature* hero = addMonster(file, 7, "Hero", 35);
    hero->set_category(0);
    hero->mutable_outfit()->set_lookaddons(3);
    auto* colors = hero->mutable_outfit()->mutable_colors();
    colors->set_head(114);
    colors->set_body(94);
    colors->set_legs(79);
    colors->set_feet(0);
    addMonster(file, 8, "", 1)->mutable_outfit()->mutable_colors()->set_head(300);
    staticdata::Creature* boss = file.add_bosses();
    boss->set_raceid(5);
    boss->set_name("Rat King");
    writeAsset("staticdata.dat", fileBytes(file));

    ASSERT_TRUE(g_things.loadStaticData(Dir));
    const RaceType& rat = g_things.getRaceData(5);
    EXPECT_EQ(rat.name, "Rat");
    EXPECT_FALSE(rat.boss);
    EXPECT_EQ(rat.category, 3u);
    EXPECT_TRUE(rat.hasCategory);
    EXPECT_EQ(rat.outfit, (RaceLook{ 4, 21, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(g_things.getRaceData(6).outfit, (RaceLook{ 4, 0, 300, 0, 0, 0, 0, 0 }));
    EXPECT_FALSE(g_things.getRaceData(6).hasCategory);
    EXPECT_EQ(g_things.getRaceData(7).outfit, (RaceLook{ 4, 35, 0, 3, 114, 94, 79, 0 }));
    EXPECT_TRUE(g_things.getRaceData(7).hasCategory);
    EXPECT_EQ(g_things.getRaceData(7).category, 0u);
    EXPECT_EQ(g_things.getRaceData(8).outfit.head, 44);
    EXPECT_EQ(g_things.getRaceData(9).raceId, 0u);
    EXPECT_TRUE(g_things.getRaceData(9).name.empty());

    const auto names = [](const std::vector<RaceType>& races) {
        std::vector<std::string> out;
        for (const RaceType& race : races)
            out.push_back(race.name + (race.boss ? "*" : ""));
        return out;
    };
    EXPECT_EQ(names(g_things.getRacesByName("at")), (std::vector<std::string>{ "Rat", "Bat", "Rat King*" }));
    EXPECT_TRUE(g_things.getRacesByName("rat").empty());
    EXPECT_EQ(names(g_things.getRacesByName("")), (std::vector<std::string>{ "Rat", "Bat", "Hero", "", "Rat King*" }));

    writeAsset("staticdata.dat", "\xff\xff\xff\xff");
    LogCapture log;
    EXPECT_FALSE(g_things.loadStaticData(Dir));
    EXPECT_NE(log.text().find("Failed to load '/things/1300/' (StaticData): Couldn't parse staticdata lib."), std::string::npos);
    EXPECT_EQ(g_things.getRaces().size(), 5u);
}

TEST_F(AssetDirectoryTest, ProficienciesFileNeedsTheFeatureAndTheFile)
{
    writeDirectory();
    writeAsset("proficiencies.json", "{}");
    EXPECT_FALSE(g_things.resolveProficienciesFile(Dir));
    EXPECT_EQ(g_things.getProficienciesFile(), "");

    setVersion(1310, { Kvc::GameProficiency });
    EXPECT_TRUE(g_things.resolveProficienciesFile(Dir));
    EXPECT_EQ(g_things.getProficienciesFile(), "/things/1300/proficiencies.json");
    std::filesystem::remove(m_data.path() / "things/1300/proficiencies.json");
    EXPECT_EQ(g_things.getProficienciesFile(), "");

    writeCatalog({ AppearancesEntry }, "/things/none/");
    writeAsset("catalog-content.json", "[5]", "/things/broken/");
    LogCapture log;
    EXPECT_FALSE(g_things.resolveProficienciesFile("/things/none/"));
    EXPECT_FALSE(g_things.resolveProficienciesFile("/things/broken/"));
    EXPECT_FALSE(g_things.resolveProficienciesFile("/things/absent/"));
    EXPECT_EQ(log.text(), "");
}

TEST_F(AssetDirectoryTest, CyclopediaNamesComeFromTheItems)
{
    writeDirectory();
    ASSERT_TRUE(g_things.loadAppearances(Dir));
    LogCapture log;
    EXPECT_EQ(g_things.getCyclopediaItemName(100), "Apple");
    EXPECT_EQ(g_things.getCyclopediaItemName(0), "");
    EXPECT_EQ(g_things.getCyclopediaItemName(101), "");
    EXPECT_EQ(log.text(), "");
    LogCapture beyond;
    EXPECT_EQ(g_things.getCyclopediaItemName(900), "");
    EXPECT_NE(beyond.text().find("Invalid thing type client id 900 in category 0"), std::string::npos);
}

}
