#include "game/things/dat/datattribute.h"

#include <array>

namespace {

ThingAttr from740(uint8_t byte)
{
    static constexpr std::array<ThingAttr, 29> Table{
        ThingAttrGround, ThingAttrGroundBorder, ThingAttrOnBottom, ThingAttrOnTop, ThingAttrContainer,
        ThingAttrMultiUse, ThingAttrForceUse, ThingAttrWritable, ThingAttrWritableOnce, ThingAttrFluidContainer,
        ThingAttrSplash, ThingAttrNotWalkable, ThingAttrNotMoveable, ThingAttrBlockProjectile, ThingAttrNotPathable,
        ThingAttrPickupable, ThingAttrLight, ThingAttrFloorChange, ThingAttrFullGround, ThingAttrElevation,
        ThingAttrDisplacement, static_cast<ThingAttr>(21), ThingAttrMinimapColor, ThingAttrRotateable, ThingAttrLyingCorpse,
        ThingAttrHangable, ThingAttrHookSouth, ThingAttrHookEast, ThingAttrAnimateAlways
    };
    return byte < Table.size() ? Table[byte] : static_cast<ThingAttr>(byte);
}

}

ThingAttr translateDatAttribute(uint8_t byte, uint16_t clientVersion)
{
    if (clientVersion >= 1000) {
        if (byte == 16)
            return ThingAttrNoMoveAnimation;
        if (byte == 254)
            return ThingAttrUsable;
        if (byte == 35)
            return ThingAttrDefaultAction;
        if (byte >= 17 && byte <= 253)
            return static_cast<ThingAttr>(byte - 1);
        return static_cast<ThingAttr>(byte);
    }
    if (clientVersion >= 860)
        return static_cast<ThingAttr>(byte);
    if (clientVersion >= 780) {
        if (byte == 8)
            return ThingAttrChargeable;
        if (byte >= 9 && byte <= 254)
            return static_cast<ThingAttr>(byte - 1);
        return static_cast<ThingAttr>(byte);
    }
    if (clientVersion >= 755)
        return byte == 23 ? ThingAttrFloorChange : static_cast<ThingAttr>(byte);
    if (clientVersion >= 740)
        return from740(byte);
    return static_cast<ThingAttr>(byte);
}

DatAttributeTable::DatAttributeTable(uint16_t clientVersion) : m_clientVersion(clientVersion)
{
    for (size_t byte = 0; byte < m_attrs.size(); ++byte)
        m_attrs[byte] = translateDatAttribute(static_cast<uint8_t>(byte), clientVersion);
}
