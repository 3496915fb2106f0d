#include "game/things/thingdrawfixture.h"

#include <functional>

using namespace qentest;

namespace {

using Kind = RecordedDraw::Kind;

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

const std::string LightAttribute = bytes({ 21, 7, 0, 215, 0 });

class ThingTypeDrawTest : public ThingDrawTest
{
protected:
    void SetUp() override
    {
        ThingDrawTest::SetUp();
        // 1 to 4 full, 5 with its top 20 rows transparent, 6 with no pixel.
        loadSprites({ full(Red), full(Green), full(Blue), full(Yellow), SprPixels().solid(640, 384, Blue).bytes(),
                      SprPixels().bytes() });
    }
};

TEST_F(ThingTypeDrawTest, CellLandsOnItsTileMovedByDisplacementAndScale)
{
    struct Case
    {
        const char* name;
        DatRecord record;
        float scale;
        Rect dest;
        Rect src;
    };
    const Case cases[] = {
        { "one tile", shaped(1, 1, 1, 1, 1, { 1 }), 1.0f, Rect(100, 100, 32, 32), Rect(0, 0, 32, 32) },
        { "displacement (8, 8)", shaped(1, 1, 1, 1, 1, { 1 }, bytes({ 24, 8, 0, 8, 0 })), 1.0f, Rect(92, 92, 32, 32),
          Rect(0, 0, 32, 32) },
        { "scale 2", shaped(1, 1, 1, 1, 1, { 1 }), 2.0f, Rect(100, 100, 64, 64), Rect(0, 0, 32, 32) },
        { "2 x 2 at scale 2", shaped(2, 2, 1, 1, 1, { 1, 1, 1, 1 }), 2.0f, Rect(36, 36, 128, 128), Rect(0, 0, 64, 64) },
        { "only the visible box", shaped(1, 1, 1, 1, 1, { 5 }), 1.0f, Rect(100, 120, 32, 12), Rect(0, 20, 32, 12) },
        { "visible box at scale 1.5", shaped(1, 1, 1, 1, 1, { 5 }), 1.5f, Rect(100, 130, 48, 18), Rect(0, 20, 32, 12) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_target.clear();
        m_target.setScale(c.scale);
        const ThingTypePtr type = read(c.record);
        type->draw(Point(100, 100), 0, 0, 0, 0, 0, Color(0x80402010u), true, &m_lights);
        const auto draws = m_target.draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].kind, Kind::TexturedRect);
        EXPECT_EQ(draws[0].dest, c.dest);
        EXPECT_EQ(draws[0].src, c.src);
        EXPECT_EQ(draws[0].texture, textureOf(*type, 0));
        EXPECT_EQ(draws[0].color, Color(0x80402010u));
    }
    EXPECT_TRUE(m_lights.lights().empty());
}

TEST_F(ThingTypeDrawTest, PhasesAndPatternsPickTheirCell)
{
    const ThingTypePtr phased = read(shaped(1, 1, 1, 1, 4, { 1, 2, 3, 4 }));
    phased->draw(Point(0, 0), 0, 0, 0, 0, 7, Color::white);
    ASSERT_EQ(m_target.adds().size(), 1u);
    EXPECT_EQ(m_target.adds()[0].texture, textureOf(*phased, 3));
    EXPECT_EQ(pixel(*textureOf(*phased, 3), 0, 0), Yellow);

    m_target.clear();
    const ThingTypePtr patterned = read(shaped(1, 1, 1, 4, 1, { 1, 2, 3, 4 }));
    patterned->draw(Point(0, 0), 0, 3, 0, 0, 0, Color::white);
    ASSERT_EQ(m_target.adds().size(), 1u);
    EXPECT_EQ(m_target.adds()[0].src, Rect(32, 32, 32, 32));
}

TEST_F(ThingTypeDrawTest, LightGoesToTheCentreEvenWithoutAnImage)
{
    struct Case
    {
        const char* name;
        uint32_t sprite;
        bool drawImage;
        Kind kind;
        Point center;
    };
    const Case cases[] = {
        { "drawn", 1, true, Kind::TexturedRect, Point(115, 115) },
        { "image off", 1, false, Kind::OnceReset, Point(115, 115) },
        // The box of an empty cell is inside out: the pool refuses it.
        { "empty cell", 6, true, Kind::Refused, Point(115, 115) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_target.clear();
        RecordingLightSink lights;
        const ThingTypePtr lamp = read(shaped(1, 1, 1, 1, 1, { c.sprite }, LightAttribute));
        lamp->draw(Point(100, 100), 0, 0, 0, 0, 0, Color::white, c.drawImage, &lights);
        const auto draws = m_target.draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].kind, c.kind);
        ASSERT_EQ(lights.lights().size(), 1u);
        EXPECT_EQ(lights.lights()[0].center, c.center);
        EXPECT_EQ(lights.lights()[0].light, Light(7, 215));
        EXPECT_FLOAT_EQ(lights.lights()[0].brightness, 1.0f);
    }
}

TEST_F(ThingTypeDrawTest, FrameBufferShaderDrawsThroughABufferAroundTheCell)
{
    m_target.setFrameBufferShader(true);
    const ThingTypePtr type = read(shaped(1, 1, 1, 1, 1, { 5 }));
    type->draw(Point(100, 100), 0, 0, 0, 0, 0, Color::white);
    const auto draws = m_target.draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].kind, Kind::FrameBuffer);
    // max(2, 1 x 1) tiles a side, the visible box in its middle.
    EXPECT_EQ(draws[0].bufferSize, Size(64, 64));
    EXPECT_EQ(draws[0].inner, Rect(16, 26, 32, 12));
    EXPECT_EQ(draws[0].dest, Rect(84, 94, 64, 64));
    EXPECT_EQ(draws[0].src, Rect(0, 20, 32, 12));

    m_target.clear();
    m_target.setScale(2.0f);
    read(shaped(2, 2, 1, 1, 1, { 1, 1, 1, 1 }))->draw(Point(100, 100), 0, 0, 0, 0, 0, Color::white);
    ASSERT_EQ(m_target.adds().size(), 1u);
    EXPECT_EQ(m_target.adds()[0].bufferSize, Size(256, 256));
    EXPECT_EQ(m_target.adds()[0].dest, Rect(36 - 64, 36 - 64, 256, 256));
}

TEST_F(ThingTypeDrawTest, BadIndexesDrawNothingAndOnlyResetTheOnceState)
{
    const ThingTypePtr lamp = read(shaped(1, 1, 1, 2, 2, { 1, 2, 3, 4 }, LightAttribute));
    const std::function<void(ThingType&)> draws[] = {
        [this](ThingType& t) { t.draw(Point(0, 0), 0, 0, 0, 0, -1, Color::white, true, &m_lights); },
        [this](ThingType& t) { t.draw(Point(0, 0), -1, 0, 0, 0, 0, Color::white, true, &m_lights); },
        [this](ThingType& t) { t.draw(Point(0, 0), 0, -1, 0, 0, 0, Color::white, true, &m_lights); },
        [this](ThingType& t) { t.draw(Point(0, 0), 0, 0, 0, -5, 0, Color::white, true, &m_lights); },
        [this](ThingType& t) { t.draw(Point(0, 0), 1, 0, 0, 0, 0, Color::white, true, &m_lights); },
        [this](ThingType& t) { t.draw(Point(0, 0), 0, 255, 255, 0, 0, Color::white, true, &m_lights); },
        [this](ThingType& t) { t.draw(Point(0, 0), 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, Color::white, true, &m_lights); },
    };
    for (size_t i = 0; i < std::size(draws); ++i) {
        SCOPED_TRACE(i);
        m_target.clear();
        draws[i](*lamp);
        EXPECT_TRUE(m_target.adds().empty());
        EXPECT_EQ(m_target.count(Kind::OnceReset), 1u);
    }
    EXPECT_TRUE(m_lights.lights().empty());
    EXPECT_EQ(lamp->getExactSize(0, 0, 0, 0, 2), 0);
    EXPECT_EQ(lamp->getExactSize(0, 0, 0, 0, -1), 0);
    // Past the cells the size is the last cell's.
    EXPECT_EQ(lamp->getExactSize(9, 9, 9, 9, 1), 32);

    // The empty type and one without phases leave the target alone.
    m_target.clear();
    ThingType().draw(Point(0, 0), 0, 0, 0, 0, 0, Color::white, true, &m_lights);
    read(shaped(1, 1, 1, 1, 0, {}))->draw(Point(0, 0), 0, 0, 0, 0, 0, Color::white, true, &m_lights);
    EXPECT_TRUE(m_target.draws().empty());
    EXPECT_EQ(ThingType().getExactHeight(), 0);
}

TEST_F(ThingTypeDrawTest, KvmlOpacityTintsEveryDrawAndMakesTexturesTransparent)
{
    writeFile("Tibia.dat", datFile(1, { 100, 0, 0, 0 }, { shaped(1, 1, 1, 1, 1, { 1 }) }));
    writeFile("things.kvml", "items\n  100\n    opacity: 0.5\n");
    ASSERT_TRUE(g_things.loadDat("/Tibia"));
    ASSERT_TRUE(g_things.loadKvml("/things"));
    ThingType& type = *g_things.getThingType(100, ThingCategoryItem);
    type.draw(Point(0, 0), 0, 0, 0, 0, 0, Color(0xFF204080u));
    ASSERT_EQ(m_target.adds().size(), 1u);
    EXPECT_EQ(m_target.adds()[0].color.rgba(), 0x7F204080u);
    EXPECT_TRUE(textureOf(type, 0)->getImage()->hasTransparentPixel());
    EXPECT_EQ(type.getOpaque(), 0);
}

}
