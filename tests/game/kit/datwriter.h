#pragma once

#include "game/kit/bytewriter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qentest {

// One frame group as it stands in a record. The writer puts down exactly
// these fields: nothing is derived from a client version.
struct DatFrameGroup
{
    std::optional<uint8_t> type; // written when the record has a group count
    uint8_t width{ 1 };
    uint8_t height{ 1 };
    uint8_t exactSize{ 32 }; // written only for a group wider or taller than a tile
    uint8_t layers{ 1 };
    uint8_t patternX{ 1 };
    uint8_t patternY{ 1 };
    std::optional<uint8_t> patternZ{ 1 }; // absent in layouts before 755
    uint8_t phases{ 1 };
    std::string animation; // the raw animation block, when the record has one
    std::vector<uint32_t> sprites;
};

// A record: raw attribute bytes (each attribute byte with its payload), the
// end byte, an optional group count and the groups.
struct DatRecord
{
    std::string attributes;
    bool endAttributes{ true };
    std::optional<uint8_t> groupCount;
    std::vector<DatFrameGroup> groups{ DatFrameGroup{} };
};

struct DatLayout
{
    bool spritesU32{ false };
};

// The enhanced-animation block of a group of `phases` phases.
std::string datAnimationBlock(uint8_t mode, int32_t loop, int8_t startPhase,
                              const std::vector<std::pair<uint32_t, uint32_t>>& durations);

std::string datRecord(const DatRecord& record, const DatLayout& layout = {});

// A whole file: the signature, the four counts (highest item, creature,
// effect, missile id) and the records back to back, items from id 100.
std::string datFile(uint32_t signature, const std::array<uint16_t, 4>& counts, const std::vector<DatRecord>& records,
                    const DatLayout& layout = {});

// A plain one-tile record with one sprite id.
DatRecord plainDatRecord(uint32_t spriteId = 0);

}
