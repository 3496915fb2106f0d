#include "game/kit/classifieditems.h"

#include "game/kit/assetmessages.h"

#include "game/things/types/thingtypemanager.h"
#include "net/gamehook.h"
#include "resources/resources_support.h"

namespace qentest {

bool loadClassifiedItems(const std::filesystem::path& folder)
{
    appearances::Appearances file;
    addObject(file, ClassifiedItem, { 1 })->mutable_flags()->mutable_upgradeclassification()->set_upgrade_classification(2);
    addObject(file, UnclassifiedItem, { 1 });
    writeDiskFile(folder / "appearances.dat", fileBytes(file));
    writeDiskFile(folder / "catalog-content.json", R"([{"type": "appearances", "file": "appearances.dat"}])");
    g_gameHook.setClientVersion(1310);
    return g_things.loadAppearances("/");
}

}
