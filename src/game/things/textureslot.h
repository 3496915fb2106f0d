#pragma once

#include "app/stdext/sharedslot.h"

class Texture;

// A phase's atlas, read by draw threads while a builder or the idle release
// replaces it.
using TextureSlot = stdext::shared_slot<Texture>;
