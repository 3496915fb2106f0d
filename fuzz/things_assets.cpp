// Outside bytes as one file of a newer client's asset folder, the first byte
// picking which: "catalog-content.json", the appearances, the assets' digest
// file, the static data, or the appearance flags read beside a ".dat". The
// other files are small valid ones. A failed read logs and keeps what was
// loaded before it.
#include "fuzzfolder.h"

#include "game/things/sprites/spriteappearances.h"
#include "game/things/types/thingtypemanager.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::string_view Catalog =
    R"([{"type":"appearances","file":"appearances.bin"},{"type":"staticdata","file":"staticdata.bin"},)"
    R"({"type":"sprite","file":"sheet.bmp.lzma","spritetype":0,"firstspriteid":1,"lastspriteid":400}])";

void writeDefaults(const fuzzing::Folder& folder)
{
    folder.write("/assets/catalog-content.json", Catalog);
    // Empty messages are valid: no appearances, no creatures.
    folder.write("/assets/appearances.bin", std::string_view());
    folder.write("/assets/staticdata.bin", std::string_view());
    folder.write("/assets/assets.json.sha256", "0123456789abcdef");
    folder.write("/flags/appearances.dat", std::string_view());
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto& folder = fuzzing::Folder::get();
    static const bool initialised = [] {
        g_spriteAppearances.init();
        return true;
    }();
    (void)initialised;
    writeDefaults(folder);
    const uint8_t pick = data[0] % 5;
    static constexpr std::string_view Files[] = { "/assets/catalog-content.json", "/assets/appearances.bin",
                                                  "/assets/assets.json.sha256", "/assets/staticdata.bin",
                                                  "/flags/appearances.dat" };
    folder.write(Files[pick], data + 1, size - 1);

    // A manager of its own each time: the catalogue is kept while its path stays.
    ThingTypeManager things;
    things.init();
    g_gameHook.setFeature(Kvc::GameLoadSprInsteadProtobuf, false);
    if (pick == 3) {
        (void)things.loadStaticData("/assets/");
        (void)things.getRacesByName("a");
    } else if (pick == 4) {
        g_gameHook.setFeature(Kvc::GameLoadSprInsteadProtobuf, true);
        (void)things.loadAppearances("/flags/appearances");
    } else if (things.loadAppearances("/assets/")) {
        for (uint8_t category = 0; category < ThingLastCategory; ++category) {
            if (things.getThingTypeCount(category) > 0x10000)
                __builtin_trap();
        }
    }
    return 0;
}
