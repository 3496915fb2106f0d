#include "game/protocol/core/protocolgame.h"

#include "game/session/game.h"
#include "game/luavalues/gameluavalues.h"
#include "game/objects/item.h"
#include "net/gamefeature.h"
#include "net/inputmessage.h"
#include "script/luaglobalfield.h"

// The inspection window (0x76) and the character inspection it shares with
// the cyclopedia. Counts are never reserved from the wire.

void ProtocolGame::getDescriptions(const InputMessagePtr& message, std::vector<InspectionDescription>& descriptions,
                                   uint8_t count)
{
    for (uint8_t i = 0; i < count; ++i) {
        InspectionDescription& description = descriptions.emplace_back();
        description.key = message->getString();
        description.value = message->getString();
    }
}

namespace {

std::vector<uint16_t> imbuementIds(const InputMessagePtr& message)
{
    std::vector<uint16_t> ids;
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i)
        ids.push_back(message->getU16());
    return ids;
}

} // namespace

CharacterInspectionData ProtocolGame::getCharacterInspection(const InputMessagePtr& message, uint8_t itemCount,
                                                             uint32_t creatureId)
{
    CharacterInspectionData data;
    data.inspectionType = 3;
    data.creatureId = creatureId;
    for (uint8_t i = 0; i < itemCount; ++i) {
        InspectionInventoryItem& entry = data.inventoryItems.emplace_back();
        entry.slot = message->getU8();
        entry.name = message->getString();
        entry.item = getItem(message);
        entry.imbuements = imbuementIds(message);
        getDescriptions(message, entry.descriptions, message->getU8());
    }
    data.playerName = message->getString();
    data.outfit = getOutfit(message, false);
    if (g_game.getFeature(Kvc::GameWingsAurasEffectsShader)) {
        data.outfit.setWing(message->getU16());
        data.outfit.setAura(message->getU16());
        data.outfit.setEffect(message->getU16());
        data.outfit.setShader(message->getString());
    }
    getDescriptions(message, data.playerDescriptions, message->getU8());
    return data;
}

void ProtocolGame::parseCyclopediaItemDetail(const InputMessagePtr& message)
{
    const uint8_t selector = message->getU8();
    const uint8_t inspectionType = message->getU8();
    const uint32_t creatureId = message->getU32();
    if (selector == 1) {
        const uint8_t count = message->getU8();
        const CharacterInspectionData data = getCharacterInspection(message, count, creatureId);
        g_lua.callGlobalField("g_game", "onParseCharacterInspection", data);
        return;
    }
    ItemDetailData data;
    data.inspectionType = inspectionType;
    data.creatureId = creatureId;
    message->getU8();
    data.name = message->getString();
    data.item = getItem(message);
    data.imbuements = imbuementIds(message);
    getDescriptions(message, data.descriptions, message->getU8());
    g_game.processItemDetail(data);
}
