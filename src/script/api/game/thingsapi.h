#pragma once

namespace script {

// g_things, g_sprites and g_spriteAppearances: the thing types and the two
// sprite stores.
void registerThingStoresApi();

}
