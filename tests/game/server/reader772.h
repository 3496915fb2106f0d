#pragma once

#include "game/kit/wirethings.h"
#include "game/server/peer/bytereader.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace servertest {

// The server messages of client 772 read back the way the client reads
// them, written apart from the kit's builder so that each checks the other.
struct ReadThing
{
    uint16_t kind{ 0 }; // item id, or 97 to 99 for a creature
    uint16_t count{ 0 };
    uint32_t creatureId{ 0 };
    uint32_t removeId{ 0 };
    std::string name;
    uint8_t health{ 0 };
    uint8_t direction{ 0 };
    uint16_t lookType{ 0 };
    uint8_t colors[4]{};
    uint16_t speed{ 0 };

    bool isCreature() const { return kind >= 97 && kind <= 99; }
};

struct ReadTile
{
    qentest::WirePosition position;
    std::vector<ReadThing> things;
};

class Reader772
{
public:
    // counted: item ids whose count follows them.
    Reader772(loopback::ByteReader& in, std::set<uint16_t> counted = {}) : m_in(in), m_counted(std::move(counted)) {}

    ReadThing thing()
    {
        ReadThing t;
        t.kind = m_in.u16();
        if (t.kind == 0)
            throw loopback::MalformedMessage("thing id 0");
        if (!t.isCreature()) {
            if (m_counted.count(t.kind))
                t.count = m_in.u8();
            return t;
        }
        if (t.kind == 99) {
            t.creatureId = m_in.u32();
            t.direction = m_in.u8();
            return t;
        }
        if (t.kind == 97) {
            t.removeId = m_in.u32();
            t.creatureId = m_in.u32();
            t.name = m_in.string();
        } else {
            t.creatureId = m_in.u32();
        }
        t.health = m_in.u8();
        t.direction = m_in.u8();
        t.lookType = m_in.u8();
        if (t.lookType != 0) {
            for (uint8_t& color : t.colors)
                color = m_in.u8();
        } else {
            m_in.u16();
        }
        m_in.u8(); // light
        m_in.u8();
        t.speed = m_in.u16();
        m_in.u8(); // skull
        m_in.u8(); // shield
        return t;
    }

    // Non-empty tiles in wire order.
    std::vector<ReadTile> mapDescription(int x, int y, int z, int width, int height)
    {
        std::vector<ReadTile> tiles;
        int first = 7;
        int last = 0;
        int step = -1;
        if (z > 7) {
            first = z - 2;
            last = std::min(z + 2, 15);
            step = 1;
        }
        int skip = 0;
        for (int nz = first; nz != last + step; nz += step)
            floor(x, y, nz, width, height, z - nz, skip, tiles);
        return tiles;
    }

    void floor(int x, int y, int z, int width, int height, int offset, int& skip, std::vector<ReadTile>& tiles)
    {
        for (int nx = x + offset; nx < x + offset + width; ++nx) {
            for (int ny = y + offset; ny < y + offset + height; ++ny) {
                if (skip > 0) {
                    --skip;
                    continue;
                }
                ReadTile tile;
                tile.position = { static_cast<uint16_t>(nx), static_cast<uint16_t>(ny), static_cast<uint8_t>(z) };
                skip = tileThings(tile.things);
                if (!tile.things.empty())
                    tiles.push_back(std::move(tile));
            }
        }
    }

private:
    int tileThings(std::vector<ReadThing>& things)
    {
        for (int stackPos = 0; stackPos < 256; ++stackPos) {
            const uint16_t next = m_in.peekU16();
            if (next >= 0xFF00) {
                m_in.u16();
                return next & 0xFF;
            }
            things.push_back(thing());
        }
        return 0;
    }

    loopback::ByteReader& m_in;
    std::set<uint16_t> m_counted;
};

}
