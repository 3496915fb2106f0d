#include "game/things/dat/datrecordlayout.h"

#include "game/things/dat/datattribute.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"

namespace {

const DatAttributeTable& attributeTable(uint16_t version)
{
    thread_local DatAttributeTable table(version);
    if (table.clientVersion() != version)
        table = DatAttributeTable(version);
    return table;
}

}

DatRecordLayout DatRecordLayout::current()
{
    DatRecordLayout layout;
    layout.version = g_gameHook.getClientVersion();
    layout.table = &attributeTable(layout.version);
    layout.negativeOffset = g_gameHook.getFeature(Kvc::GameNegativeOffset);
    layout.spritesU32 = g_gameHook.getFeature(Kvc::GameSpritesU32);
    layout.enhancedAnimations = g_gameHook.getFeature(Kvc::GameEnhancedAnimations);
    layout.idleAnimations = g_gameHook.getFeature(Kvc::GameIdleAnimations);
    return layout;
}
