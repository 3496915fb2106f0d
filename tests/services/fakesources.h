#pragma once

#include "services/imagery/sources.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qentest {

// Stacks by tile; every other tile is empty, never skipped.
class MapStacks : public qen::mapimg::StackSource
{
public:
    std::map<std::pair<int, int>, std::vector<uint16_t>> tiles;

    int getStack(int x, int y, const uint16_t*& out) override
    {
        out = nullptr;
        const auto found = tiles.find({ x, y });
        if (found == tiles.end() || found->second.empty())
            return 0;
        out = found->second.data();
        return static_cast<int>(found->second.size());
    }
    int isEmptyAt(int, int) override { return 0; }
};

class MapThings : public qen::mapimg::ThingSource
{
public:
    std::map<uint32_t, qen::mapimg::ThingInfo> things;

    const qen::mapimg::ThingInfo* getThing(uint32_t id) override
    {
        const auto found = things.find(id);
        return found == things.end() ? nullptr : &found->second;
    }
};

// A one-tile item type drawn with the given sprite.
inline qen::mapimg::ThingInfo plainThing(uint32_t sprite, int elevation = 0)
{
    qen::mapimg::ThingInfo info;
    info.elevation = elevation;
    info.sprites = { sprite };
    return info;
}

// Sprites of one colour each, or given pixel by pixel; counts its reads.
class FakeSprites : public qen::mapimg::SpriteSource
{
public:
    using Pixels = std::array<uint8_t, qen::mapimg::SpriteBytes>;
    std::map<uint32_t, Pixels> sprites;
    std::atomic<int> reads{ 0 };
    bool throws{ false };

    void solid(uint32_t id, std::array<uint8_t, 4> rgba)
    {
        Pixels& pixels = sprites[id];
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = rgba[i % 4];
    }

    bool getSprite(uint32_t id, uint8_t* out) override
    {
        ++reads;
        if (throws)
            throw std::runtime_error("sprite stream failed");
        const auto found = sprites.find(id);
        if (found == sprites.end())
            return false;
        std::copy(found->second.begin(), found->second.end(), out);
        return true;
    }
};

}
