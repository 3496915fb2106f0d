#include "game/kit/assetmessages.h"
#include "game/kit/wirewriter.h"
#include "schematables.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace qentest;
using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

// The readers parse a whole file from a stream.
template<typename T>
bool parse(T& message, const std::string& bytes)
{
    std::istringstream in(bytes);
    return message.ParseFromIstream(&in);
}

std::string typeOf(const FieldDescriptor& field)
{
    if (field.message_type())
        return field.message_type()->name();
    if (field.enum_type())
        return field.enum_type()->name();
    return field.type_name();
}

TEST(AssetSchemaTest, DescriptorsMatchTheirTables)
{
    // Touch one class of each schema so no link can leave them out.
    EXPECT_TRUE(appearances::Appearances::descriptor() && sounds::Sounds::descriptor() && staticdata::Staticdata::descriptor());
    for (const Schema& schema : assetSchemas()) {
        SCOPED_TRACE(std::string(schema.file));
        const FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(std::string(schema.file));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->package(), schema.package);
        EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
        EXPECT_EQ(file->dependency_count(), 0);
        EXPECT_EQ(file->extension_count(), 0);
        EXPECT_EQ(file->service_count(), 0);

        ASSERT_EQ(file->enum_type_count(), static_cast<int>(schema.enums.size()));
        for (int e = 0; e < file->enum_type_count(); ++e) {
            const auto* type = file->enum_type(e);
            const SchemaEnum& expected = schema.enums[static_cast<size_t>(e)];
            EXPECT_EQ(type->name(), expected.name);
            ASSERT_EQ(type->value_count(), static_cast<int>(expected.values.size())) << type->name();
            for (int v = 0; v < type->value_count(); ++v) {
                EXPECT_EQ(type->value(v)->name(), expected.values[static_cast<size_t>(v)].first);
                EXPECT_EQ(type->value(v)->number(), expected.values[static_cast<size_t>(v)].second) << type->value(v)->name();
            }
        }

        ASSERT_EQ(file->message_type_count(), static_cast<int>(schema.messages.size()));
        for (int m = 0; m < file->message_type_count(); ++m) {
            const Descriptor* message = file->message_type(m);
            const SchemaMessage& expected = schema.messages[static_cast<size_t>(m)];
            EXPECT_EQ(message->name(), expected.name);
            EXPECT_EQ(message->nested_type_count() + message->enum_type_count() + message->extension_count() +
                          message->extension_range_count() + message->oneof_decl_count(),
                      0)
                << message->name();
            std::vector<int> reserved;
            for (int r = 0; r < message->reserved_range_count(); ++r) {
                for (int n = message->reserved_range(r)->start; n < message->reserved_range(r)->end; ++n)
                    reserved.push_back(n);
            }
            EXPECT_EQ(reserved, expected.reserved) << message->name();
            EXPECT_EQ(message->reserved_name_count(), 0);

            ASSERT_EQ(message->field_count(), static_cast<int>(expected.fields.size())) << message->name();
            for (int f = 0; f < message->field_count(); ++f) {
                const FieldDescriptor* field = message->field(f);
                const SchemaField& want = expected.fields[static_cast<size_t>(f)];
                SCOPED_TRACE(message->name() + "." + field->name());
                EXPECT_EQ(field->name(), want.name);
                EXPECT_EQ(field->number(), want.number);
                EXPECT_EQ(field->is_repeated(), want.repeated);
                EXPECT_FALSE(field->is_required());
                EXPECT_EQ(typeOf(*field), want.type);
                EXPECT_FALSE(field->has_default_value());
                EXPECT_FALSE(field->is_packed());
                EXPECT_EQ(field->options().ByteSizeLong(), 0u);
            }
        }
    }
}

TEST(AssetSchemaTest, AppearancesWireCases)
{
    appearances::Appearances empty;
    ASSERT_TRUE(parse(empty, ""));
    EXPECT_EQ(empty.object_size() + empty.outfit_size() + empty.effect_size() + empty.missile_size(), 0);

    appearances::SpriteAnimation animation;
    ASSERT_TRUE(parse(animation, ""));
    EXPECT_FALSE(animation.has_loop_type());
    EXPECT_EQ(animation.loop_type(), appearances::ANIMATION_LOOP_TYPE_PINGPONG);
    animation.set_loop_type(appearances::ANIMATION_LOOP_TYPE_PINGPONG);
    EXPECT_EQ(fileBytes(animation), WireWriter().varint(4, ~uint64_t{ 0 }).str());
    EXPECT_EQ(fileBytes(animation).size(), 11u);

    appearances::AppearanceFlagMarket market;
    ASSERT_TRUE(parse(market, WireWriter().varint(5, 1).varint(5, 6).varint(5, 10).str()));
    EXPECT_FALSE(market.has_category());
    EXPECT_EQ(market.category(), appearances::ITEM_CATEGORY_ARMORS);
    ASSERT_EQ(market.restrict_to_profession_size(), 2);
    EXPECT_EQ(market.restrict_to_profession(1), appearances::PLAYER_PROFESSION_PROMOTED);
    appearances::AppearanceFlagHook hook;
    ASSERT_TRUE(parse(hook, ""));
    EXPECT_EQ(hook.south(), appearances::HOOK_TYPE_SOUTH);
    EXPECT_EQ(hook.east(), appearances::HOOK_TYPE_SOUTH);

    appearances::SpriteInfo unpacked, packed;
    ASSERT_TRUE(parse(unpacked, WireWriter().varint(5, 1).varint(5, 300).str()));
    ASSERT_TRUE(parse(packed, WireWriter().bytes(5, WireWriter::varintBytes(1) + WireWriter::varintBytes(300)).str()));
    EXPECT_EQ(std::vector<uint32_t>(unpacked.sprite_id().begin(), unpacked.sprite_id().end()), (std::vector<uint32_t>{ 1, 300 }));
    EXPECT_EQ(std::vector<uint32_t>(packed.sprite_id().begin(), packed.sprite_id().end()), (std::vector<uint32_t>{ 1, 300 }));

    appearances::AppearanceFlags flags;
    WireWriter unknown;
    for (int field : { 65, 66, 67, 68, 69, 73 })
        unknown.varint(field, 1);
    ASSERT_TRUE(parse(flags, unknown.varint(5, 1).str()));
    EXPECT_TRUE(flags.container());
    EXPECT_EQ(flags.GetReflection()->GetUnknownFields(flags).field_count(), 6);

    appearances::Appearance twice;
    const std::string first = WireWriter().varint(1, 1).bytes(3, WireWriter().varint(5, 1).str()).str();
    const std::string second = WireWriter().varint(1, 2).bytes(3, WireWriter().varint(6, 1).str()).str();
    ASSERT_TRUE(parse(twice, first + second));
    EXPECT_EQ(twice.id(), 2u);
    EXPECT_TRUE(twice.flags().container());
    EXPECT_TRUE(twice.flags().cumulative());
}

TEST(AssetSchemaTest, SoundsAndStaticDataWireCases)
{
    sounds::NumericSoundEffect effect;
    ASSERT_TRUE(parse(effect, WireWriter().varint(2, 20).str()));
    EXPECT_FALSE(effect.has_numeric_sound_type());
    EXPECT_EQ(effect.numeric_sound_type(), 0);

    sounds::MinMaxFloat range;
    const float half = 0.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &half, sizeof(bits));
    ASSERT_TRUE(parse(range, WireWriter().fixed32(1, bits).str()));
    EXPECT_FLOAT_EQ(range.min_value(), 0.5f);
    EXPECT_FALSE(parse(range, WireWriter().varint(1, 5).str().substr(0, 1)));

    staticdata::Outfit outfit;
    outfit.set_looktype(-1);
    EXPECT_EQ(fileBytes(outfit).size(), 11u);
    staticdata::Outfit read;
    ASSERT_TRUE(parse(read, fileBytes(outfit)));
    EXPECT_EQ(read.looktype(), -1);

    staticdata::Staticdata file;
    addMonster(file, 7, "Rat", 21);
    staticdata::Staticdata back;
    ASSERT_TRUE(parse(back, fileBytes(file)));
    ASSERT_EQ(back.monsters_size(), 1);
    EXPECT_EQ(back.monsters(0).name(), "Rat");
}

TEST(AssetSchemaTest, DamagedBytesAreRefused)
{
    const std::string tenBytes = WireWriter().varint(1, ~uint64_t{ 0 }).str();
    std::string elevenBytes = tenBytes;
    elevenBytes.back() = static_cast<char>(0x81);
    elevenBytes.push_back(0x01);
    const std::string cases[] = {
        WireWriter().tag(1, 0).raw("\x80").str(),                       // a varint cut short
        WireWriter().tag(1, 2).raw(WireWriter::varintBytes(50)).raw("abc").str(), // a length past the end
        WireWriter().tag(1, 2).raw(WireWriter::varintBytes(1)).raw(WireWriter().tag(1, 5).str()).str(), // a message ending inside a field
        elevenBytes,
    };
    for (const std::string& bytes : cases) {
        appearances::Appearances parsed;
        EXPECT_FALSE(parse(parsed, bytes));
    }
    appearances::Appearance fine;
    EXPECT_TRUE(parse(fine, tenBytes));
}

}
