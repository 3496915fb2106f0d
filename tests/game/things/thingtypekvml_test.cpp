#include "game/kit/datwriter.h"
#include "game/kit/thingstest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qentest;

namespace {

// Items 100 (plain) and 101 (full ground) and creature 1 of a 772 file.
class ThingTypeKvmlTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        setVersion(772);
        DatRecord fullGround = plainDatRecord(1);
        fullGround.attributes = std::string(1, '\x1e');
        writeFile("Tibia.dat", datFile(1, { 101, 1, 0, 0 }, { plainDatRecord(1), fullGround, plainDatRecord(2) }));
        ASSERT_TRUE(g_things.loadDat("/Tibia"));
    }

    static ThingType& item(uint16_t id) { return *g_things.getThingType(id, ThingCategoryItem); }
};

TEST_F(ThingTypeKvmlTest, EntriesChangeTheTypesTheyName)
{
    ASSERT_TRUE(item(101).isFullGround());
    writeFile("things.kvml", "items\n  100\n    opacity: 0.5\n    opacity: 0.25\n    sound: x\n  101\n    full-ground: true\n"
                             "creatures\n  1\n    full-ground: false\n");
    ASSERT_TRUE(g_things.loadKvml("/things"));
    EXPECT_FLOAT_EQ(item(100).getOpacity(), 0.25f);
    // It works against its name.
    EXPECT_FALSE(item(101).isFullGround());
    EXPECT_TRUE(g_things.getThingType(1, ThingCategoryCreature)->isFullGround());
    EXPECT_FLOAT_EQ(item(101).getOpacity(), 1.0f);
}

TEST_F(ThingTypeKvmlTest, FailuresLogTheFileAndKeepEarlierEntries)
{
    struct Case
    {
        const char* name;
        const char* text; // null: no file
        const char* error;
        bool earlierApplied;
    };
    const Case cases[] = {
        { "missing file", nullptr, "unable to open file", false },
        { "parse error", "items\n   100\n", "must indent every 2 spaces", false },
        { "category", "items\n  100\n    opacity: 0.5\noutfits\n  1\n", "not a valid thing category", true },
        { "letter in the id", "items\n  100\n    opacity: 0.5\n  1a0\n", "failed to cast value", true },
        { "id past 16 bits", "items\n  100\n    opacity: 0.5\n  70000\n", "failed to cast value", true },
        { "opacity not a number", "items\n  100\n    opacity: 0.5\n  101\n    opacity: half\n", "failed to cast node value 'half'", true },
        { "unknown id", "items\n  100\n    opacity: 0.5\n  500\n", "thing not found", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g_things.loadDat("/Tibia"));
        std::filesystem::remove(m_data.path() / "things.kvml");
        if (c.text)
            writeFile("things.kvml", c.text);
        LogCapture log;
        EXPECT_FALSE(g_things.loadKvml("/things.kvml"));
        const std::string text = log.text();
        const size_t line = text.find("Failed to read dat kvml '/things.kvml': ");
        ASSERT_NE(line, std::string::npos) << text;
        EXPECT_NE(text.find(c.error, line), std::string::npos) << text;
        EXPECT_NE(text.find("'\n", line), std::string::npos) << text;
        EXPECT_FLOAT_EQ(item(100).getOpacity(), c.earlierApplied ? 0.5f : 1.0f);
        if (std::string(c.name) == "unknown id") {
            EXPECT_LT(text.find("Invalid thing type client id 500 in category 0"), line) << text;
        }
    }
}

}
