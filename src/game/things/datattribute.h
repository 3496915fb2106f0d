#pragma once

#include "game/things/thingattr.h"

#include <cstdint>

// What an attribute byte of a thing-file record means in the layout of a
// client version; bytes no layout names keep their value.
ThingAttr translateDatAttribute(uint8_t byte, uint16_t clientVersion);
