// Outside bytes as a whole ".dat" thing file: the signature, the four counts
// and every record they announce, in the layout of the version and features
// the first byte picks. A failed read keeps the lists loaded before it.
#include "fuzzfolder.h"

#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& folder = fuzzing::Folder::get();
    static constexpr std::array<uint16_t, 8> Versions{ 710, 750, 760, 772, 800, 860, 1010, 1100 };
    g_gameHook.setClientVersion(Versions[data[0] & 7]);
    g_gameHook.setFeature(Kvc::GameSpritesU32, data[0] & 0x08);
    g_gameHook.setFeature(Kvc::GameEnhancedAnimations, data[0] & 0x10);
    g_gameHook.setFeature(Kvc::GameIdleAnimations, data[0] & 0x20);
    g_gameHook.setFeature(Kvc::GameNegativeOffset, data[0] & 0x40);
    folder.write("/things/fuzz.dat", data + 1, size - 1);

    ThingTypeManager things;
    things.init();
    const bool loaded = things.loadDat("/things/fuzz");
    size_t total = 0;
    for (uint8_t category = 0; category < ThingLastCategory; ++category)
        total += things.getThingTypeCount(category);
    // Each announced record holds at least one byte: more types than bytes
    // means entries were made from nothing.
    if (loaded && total > size + ThingLastCategory + 100)
        __builtin_trap();
    if (!loaded && total != ThingLastCategory)
        __builtin_trap();
    return 0;
}
