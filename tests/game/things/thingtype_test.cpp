#include "game/kit/datwriter.h"
#include "game/kit/thingstest.h"
#include "game/things/types/thingtype.h"
#include "net/gamefeature.h"

#include <gtest/gtest.h>

#include <map>

using namespace qentest;

namespace {

class ThingTypeTest : public ThingsTest
{
protected:
    ThingTypePtr read(const DatRecord& record, ThingCategory category = ThingCategoryItem)
    {
        auto type = std::make_shared<ThingType>();
        FileStreamPtr stream = streamOf(datRecord(record));
        type->unserialize(100, category, *stream);
        EXPECT_EQ(stream->tell(), stream->size());
        return type;
    }
};

TEST_F(ThingTypeTest, NewTypeHoldsItsDefaults)
{
    const ThingType type;
    EXPECT_EQ(type.getCategory(), ThingInvalidCategory);
    EXPECT_TRUE(type.isNull());
    EXPECT_EQ(type.getSize(), Size(-1, -1));
    EXPECT_EQ(type.getLight(), Light(0, 215));
    EXPECT_FLOAT_EQ(type.getOpacity(), 1.0f);
    EXPECT_EQ(type.getOpaque(), -1);
    EXPECT_EQ(type.getAnimationPhases(), 0);
    EXPECT_EQ(type.getFlags(), 0u);
    EXPECT_TRUE(type.getSprites().empty());
}

TEST_F(ThingTypeTest, EveryAttributeMapsToItsFlagBit)
{
    // The attribute-to-bit table as the data model lists it; every value
    // not named here has no bit.
    std::map<int, int> bits;
    for (int attr = 0; attr <= 8; ++attr)
        bits[attr] = attr;
    for (int attr = 9; attr <= 36; ++attr)
        bits[attr] = attr + 1;
    const std::map<int, int> rest{ { 37, 43 }, { 39, 38 }, { 40, 39 }, { 41, 40 }, { 42, 41 }, { 43, 42 },
                                   { 44, 45 }, { 251, 44 }, { 252, 48 }, { 254, 9 } };
    bits.insert(rest.begin(), rest.end());

    for (int attr = 0; attr <= 255; ++attr) {
        const auto found = bits.find(attr);
        const uint64_t expected = found == bits.end() ? 0 : uint64_t{ 1 } << found->second;
        EXPECT_EQ(ThingType::attrToFlag(static_cast<ThingAttr>(attr)), expected) << "attribute " << attr;
    }
}

TEST_F(ThingTypeTest, UnnamedAttributesAreNeverSet)
{
    // Every attribute a record of the unchanged layout can name, each with
    // its payload.
    setVersion(860);
    ByteWriter attributes;
    for (int attr = 0; attr <= 44; ++attr) {
        if (attr == 38)
            continue;
        attributes.u8(static_cast<uint8_t>(attr));
        switch (attr) {
            case ThingAttrGround: case ThingAttrWritable: case ThingAttrWritableOnce: case ThingAttrElevation:
            case ThingAttrMinimapColor: case ThingAttrLensHelp: case ThingAttrCloth:
                attributes.u16(7);
                break;
            case ThingAttrLight: case ThingAttrDisplacement:
                attributes.u16(1).u16(2);
                break;
            case ThingAttrMarket:
                attributes.u16(1).u16(2).u16(3).string("sword").u16(4).u16(5);
                break;
            default:
                break;
        }
    }
    for (int attr : { 251, 252, 253, 254 }) {
        attributes.u8(static_cast<uint8_t>(attr));
        if (attr == ThingAttrDefaultAction)
            attributes.u16(1);
    }
    DatRecord record = plainDatRecord();
    record.attributes = attributes.bytes();
    const ThingTypePtr type = read(record);

    EXPECT_EQ(type->getFlags(), ((uint64_t{ 1 } << 46) - 1) | (uint64_t{ 1 } << 48)) << std::hex << type->getFlags();
    for (int attr : { 38, 45, 100, 200, 250, 253, 255 })
        EXPECT_FALSE(type->hasAttribute(static_cast<ThingAttr>(attr))) << "attribute " << attr;
    EXPECT_TRUE(type->hasAttribute(ThingAttrWritableOnce));
    EXPECT_TRUE(type->hasAttribute(ThingAttrTopEffect));
    EXPECT_EQ(type->getMarketData().name, "sword");
}

TEST_F(ThingTypeTest, PhaseCountComesFromTheMovingAnimator)
{
    setVersion(1100, { Kvc::GameIdleAnimations, Kvc::GameEnhancedAnimations });
    DatRecord record;
    record.groupCount = 2;
    DatFrameGroup idle;
    idle.type = 0;
    idle.sprites = { 1 };
    DatFrameGroup moving;
    moving.type = 1;
    moving.phases = 8;
    moving.animation = datAnimationBlock(0, 0, 0, std::vector<std::pair<uint32_t, uint32_t>>(8, { 100, 200 }));
    moving.sprites = std::vector<uint32_t>(8, 2);
    record.groups = { idle, moving };

    const ThingTypePtr type = read(record, ThingCategoryCreature);
    EXPECT_EQ(type->getAnimationPhases(), 8);
    EXPECT_EQ(type->getTextures().size(), 9u);
    ASSERT_NE(type->getAnimator(), nullptr);
    EXPECT_EQ(type->getIdleAnimator(), nullptr);
    EXPECT_EQ(type->getAnimator()->getPhaseDurations().front(), (Animator::PhaseDuration{ 100, 200 }));
}

TEST_F(ThingTypeTest, SetPathableFlipsOnlyItsBit)
{
    setVersion(860);
    DatRecord record = plainDatRecord();
    record.attributes = std::string(1, static_cast<char>(ThingAttrNotPathable));
    const ThingTypePtr type = read(record);
    ASSERT_TRUE(type->hasAttribute(ThingAttrNotPathable));
    type->setPathable(true);
    EXPECT_FALSE(type->hasAttribute(ThingAttrNotPathable));
    EXPECT_EQ(type->getFlags(), 0u);
    type->setPathable(false);
    EXPECT_TRUE(type->hasAttribute(ThingAttrNotPathable));
}

}
