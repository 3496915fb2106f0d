#include "game/kit/datwriter.h"

namespace qentest {

std::string datAnimationBlock(uint8_t mode, int32_t loop, int8_t startPhase,
                              const std::vector<std::pair<uint32_t, uint32_t>>& durations)
{
    ByteWriter out;
    out.u8(mode).i32(loop).i8(startPhase);
    for (const auto& [minimum, maximum] : durations)
        out.u32(minimum).u32(maximum);
    return out.bytes();
}

std::string datRecord(const DatRecord& record, const DatLayout& layout)
{
    ByteWriter out;
    out.raw(record.attributes);
    if (record.endAttributes)
        out.u8(0xFF);
    if (record.groupCount)
        out.u8(*record.groupCount);
    for (const DatFrameGroup& group : record.groups) {
        if (group.type)
            out.u8(*group.type);
        out.u8(group.width).u8(group.height);
        if (group.width > 1 || group.height > 1)
            out.u8(group.exactSize);
        out.u8(group.layers).u8(group.patternX).u8(group.patternY);
        if (group.patternZ)
            out.u8(*group.patternZ);
        out.u8(group.phases).raw(group.animation);
        for (uint32_t id : group.sprites) {
            if (layout.spritesU32)
                out.u32(id);
            else
                out.u16(static_cast<uint16_t>(id));
        }
    }
    return out.bytes();
}

std::string datFile(uint32_t signature, const std::array<uint16_t, 4>& counts, const std::vector<DatRecord>& records,
                    const DatLayout& layout)
{
    ByteWriter out;
    out.u32(signature);
    for (uint16_t count : counts)
        out.u16(count);
    for (const DatRecord& record : records)
        out.raw(datRecord(record, layout));
    return out.bytes();
}

DatRecord plainDatRecord(uint32_t spriteId)
{
    DatRecord record;
    record.groups.front().sprites = { spriteId };
    return record;
}

}
