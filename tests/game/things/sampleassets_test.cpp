#include "game/kit/thingstest.h"
#include "game/server/peer/sampleworld.h"

#include "graphics/textures/image.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace qentest {
namespace {

namespace fs = std::filesystem;
namespace sample = loopback::sampleworld;

const fs::path SampleAssets = QEN_TEST_DATA_DIR "/../../sample/assets";

struct GeneratorRun
{
    int status{ -1 };
    std::string output;
};

GeneratorRun generate(const fs::path& assets, const fs::path& output)
{
    const std::string command = "'" QEN_SAMPLEASSETS "' '" + assets.string() + "' '" + output.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    GeneratorRun run;
    std::array<char, 4096> buffer;
    while (const size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class SampleAssetsTest : public ThingsTest
{
protected:
    const ThingTypePtr& item(uint16_t id) { return g_things.getThingType(id, ThingCategoryItem); }
};

// The generated files read with the client's own loaders, the ids the
// loopback server's island uses standing for what it draws with them.
TEST_F(SampleAssetsTest, TheGeneratedThingsAndSpritesLoadWithTheServersIds)
{
    const GeneratorRun run = generate(SampleAssets, m_data.path() / "out");
    ASSERT_EQ(run.status, 0) << run.output;
    setVersion(772);
    ASSERT_TRUE(g_things.loadDat("/out/things/772/sample.dat"));
    ASSERT_TRUE(g_sprites.loadSpr("/out/things/772/sample.spr"));

    struct Case
    {
        uint16_t id;
        bool ground;
        bool walkable;
    };
    const Case cases[] = {
        { sample::Grass, true, true },        { sample::StoneFloor, true, true }, { sample::Water, true, false },
        { sample::Wall, false, false },       { sample::StairsUp, false, true },  { sample::StairsDown, false, true },
        { sample::Tree, false, false },       { sample::Coins, false, true },     { sample::Flower, false, true },
        { sample::Chest, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ThingTypePtr& type = item(c.id);
        ASSERT_TRUE(type && !type->isNull());
        EXPECT_EQ(type->isGround(), c.ground);
        EXPECT_EQ(type->isNotWalkable(), !c.walkable);
    }
    EXPECT_TRUE(item(sample::Coins)->isStackable());
    EXPECT_TRUE(item(sample::StairsUp)->hasFloorChange());
    EXPECT_EQ(item(sample::Grass)->getGroundSpeed(), 150);
    EXPECT_EQ(item(sample::Tree)->getSize(), Size(2, 2));
    EXPECT_EQ(item(sample::Chest)->getElevation(), 8);
    EXPECT_EQ(item(sample::Water)->getAnimationPhases(), 2);
    const std::string dat = readDiskFile(m_data.path() / "out" / "things" / "772" / "sample.dat");
    ASSERT_GT(dat.size(), 6u);
    EXPECT_EQ(static_cast<uint8_t>(dat[4]) | (static_cast<uint8_t>(dat[5]) << 8), sample::HighestItem);

    for (const uint16_t outfit : { sample::CitizenOutfit, sample::RabbitOutfit }) {
        const ThingTypePtr& type = g_things.getThingType(outfit, ThingCategoryCreature);
        ASSERT_TRUE(type && !type->isNull());
        EXPECT_EQ(type->getNumPatternX(), 4);
        EXPECT_EQ(type->getAnimationPhases(), 3);
        EXPECT_EQ(type->getSprites().size(), 12u);
    }
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryEffect)->getAnimationPhases(), 3);
    EXPECT_FALSE(g_things.getThingType(1, ThingCategoryMissile)->isNull());

    // Grass is opaque green all over; the citizen stands on a clear square.
    bool loading = false;
    const ImagePtr grass = g_sprites.getSpriteImage(item(sample::Grass)->getSprites().at(0), loading);
    ASSERT_TRUE(grass);
    EXPECT_FALSE(grass->hasTransparentPixel());
    const uint8_t* green = grass->getPixelData();
    EXPECT_GT(green[1], green[0]);
    EXPECT_GT(green[1], green[2]);
    const ImagePtr citizen =
        g_sprites.getSpriteImage(g_things.getThingType(sample::CitizenOutfit, ThingCategoryCreature)->getSprites().at(0), loading);
    ASSERT_TRUE(citizen);
    EXPECT_TRUE(citizen->hasTransparentPixel());
    EXPECT_EQ(citizen->getPixelData()[3], 0);

    for (const char* sound : { "step.ogg", "chime.ogg" }) {
        const std::string bytes = readDiskFile(m_data.path() / "out" / "sounds" / sound);
        EXPECT_GT(bytes.size(), 1000u) << sound;
        EXPECT_EQ(bytes.substr(0, 4), "OggS") << sound;
    }
}

TEST_F(SampleAssetsTest, AFaultyDescriptionNamesItsLineAndWritesNothing)
{
    struct Case
    {
        const char* name;
        std::string things;
        std::string sounds;
        std::string message;
    };
    const std::string oneItem = "item 100 grass.png ground 150\n";
    const std::string oneSound = "step.ogg noise 100\n";
    const Case cases[] = {
        { "a gap in the ids", oneItem + "item 102 stone.png\n", oneSound, "things.txt:2: item 102 where 101 comes next" },
        { "an unknown flag", "# types\nitem 100 grass.png shiny\n", oneSound, "things.txt:2: unknown word 'shiny'" },
        { "a bad number", "item 100 grass.png ground fast\n", oneSound, "things.txt:1: ground 'fast' is not a number" },
        { "a drawing of the wrong size", "item 100 grass.png size 2 2\n", oneSound, "grass.png is 32x32 pixels; item 100 (line 1) needs 64x64" },
        { "a missing drawing", "item 100 none.png\n", oneSound, "none.png: not a readable image" },
        { "no items", "outfit 1 citizen.png patterns 4 1 phases 3\n", oneSound, "things.txt: no items" },
        { "an unknown sound", oneItem, "bell.ogg ring 100\n", "sounds.txt:1: unknown sound kind 'ring'" },
        { "a sound outside the folder", oneItem, "../x.ogg noise 100\n", "sounds.txt:1: '../x.ogg' is not a plain .ogg file name" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir assets;
        fs::copy_file(SampleAssets / "grass.png", assets.path() / "grass.png");
        fs::copy_file(SampleAssets / "citizen.png", assets.path() / "citizen.png");
        writeDiskFile(assets.path() / "things.txt", c.things);
        writeDiskFile(assets.path() / "sounds.txt", c.sounds);
        const fs::path output = assets.path() / "out";
        const GeneratorRun run = generate(assets.path(), output);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(output / "things" / "772" / "sample.dat"));
    }
}

}
}
