// Outside bytes as a thing ".kvml" file applied over loaded types: two items,
// an outfit, an effect and a missile of version 772. Entries before a
// failure stay applied; nothing else may happen to the types.
#include "fuzzfolder.h"

#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// One record: no attributes, one 1x1 cell of one layer, pattern and phase.
void appendRecord(std::string& dat)
{
    dat += '\xFF';
    dat += std::string("\x01\x01\x01\x01\x01\x01\x01\x01\x00", 9);
}

std::string smallDat()
{
    std::string dat("\x11\x22\x33\x44", 4);
    for (const uint16_t count : { 101, 1, 1, 1 }) {
        dat += static_cast<char>(count & 0xFF);
        dat += static_cast<char>(count >> 8);
    }
    for (int record = 0; record < 5; ++record)
        appendRecord(dat);
    return dat;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& folder = fuzzing::Folder::get();
    static const bool loaded = [&folder] {
        g_gameHook.setClientVersion(772);
        folder.write("/things/small.dat", smallDat());
        g_things.init();
        return g_things.loadDat("/things/small");
    }();
    if (!loaded)
        std::abort();
    folder.write("/things/small.kvml", data, size);
    (void)g_things.loadKvml("/things/small");
    if (g_things.getThingTypeCount(ThingCategoryItem) != 102 || g_things.getThingType(100, ThingCategoryItem) == g_things.getNullThingType())
        __builtin_trap();
    return 0;
}
