#pragma once

#include "game/kit/datwriter.h"
#include "game/kit/recordingdrawtarget.h"
#include "game/kit/recordinglightsink.h"
#include "game/kit/spritewriter.h"
#include "game/kit/thingstest.h"
#include "graphics/textures/image.h"
#include "graphics/textures/texture.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qentest {

using Rgba = std::array<uint8_t, 4>;

constexpr Rgba Red{ 255, 0, 0, 255 };
constexpr Rgba Green{ 0, 255, 0, 255 };
constexpr Rgba Blue{ 0, 0, 255, 255 };
constexpr Rgba Yellow{ 255, 255, 0, 255 };
constexpr Rgba Grey{ 90, 90, 90, 255 };
constexpr Rgba White{ 255, 255, 255, 255 };
constexpr Rgba Clear{ 0, 0, 0, 0 };

// Thing types of client version 772 over an SPR file, drawn into a
// recording target.
class ThingDrawTest : public ThingsTest
{
protected:
    void SetUp() override
    {
        ThingsTest::SetUp();
        setVersion(772);
    }

    // Sprite ids from 1, in the order given.
    void loadSprites(const std::vector<std::optional<std::string>>& sprites)
    {
        writeFile("things.spr", sprFile(1, sprites));
        ASSERT_TRUE(g_sprites.loadSpr("/things"));
    }
    static std::string full(Rgba rgba) { return SprPixels().solid(0, 1024, rgba).bytes(); }

    ThingTypePtr read(const DatRecord& record, ThingCategory category = ThingCategoryItem)
    {
        auto type = std::make_shared<ThingType>();
        FileStreamPtr stream = streamOf(datRecord(record));
        type->unserialize(100, category, *stream);
        return type;
    }

    static DatRecord shaped(uint8_t width, uint8_t height, uint8_t layers, uint8_t patternX, uint8_t phases,
                            std::vector<uint32_t> sprites, std::string attributes = {})
    {
        DatRecord record;
        record.attributes = std::move(attributes);
        DatFrameGroup& group = record.groups.front();
        group.width = width;
        group.height = height;
        group.exactSize = static_cast<uint8_t>(std::max(width, height) * 32);
        group.layers = layers;
        group.patternX = patternX;
        group.phases = phases;
        group.sprites = std::move(sprites);
        return record;
    }

    static Rgba pixel(const Texture& texture, int x, int y)
    {
        const ImagePtr& image = texture.getImage();
        if (!image)
            return Clear;
        const uint8_t* p = image->getPixels().data() + (static_cast<size_t>(y) * static_cast<size_t>(image->getWidth()) + static_cast<size_t>(x)) * 4;
        return { p[0], p[1], p[2], p[3] };
    }
    static std::shared_ptr<Texture> textureOf(ThingType& type, int phase)
    {
        return type.getTexture(phase).texture.load();
    }

    RecordingDrawTarget m_target;
    RecordingLightSink m_lights;
};

}
