#pragma once

#include "game/things/types/thingattr.h"

#include <array>
#include <cstdint>

// What an attribute byte of a thing-file record means in the layout of a
// client version; bytes no layout names keep their value.
ThingAttr translateDatAttribute(uint8_t byte, uint16_t clientVersion);

// The same for every byte of one layout at once, for a reader of many
// records.
class DatAttributeTable
{
public:
    explicit DatAttributeTable(uint16_t clientVersion);
    uint16_t clientVersion() const { return m_clientVersion; }
    ThingAttr operator[](uint8_t byte) const { return m_attrs[byte]; }

private:
    uint16_t m_clientVersion;
    std::array<ThingAttr, 256> m_attrs;
};
