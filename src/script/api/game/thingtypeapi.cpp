#include "script/api/game/thingtypeapi.h"

#include "game/things/thingtype.h"
#include "script/api/ui/classbinding.h"
#include "script/api/records/thingdataconversions.h"

#include <string>
#include <vector>

namespace script {

void registerThingTypeApi()
{
    g_lua.registerClass("ThingType");
    bindCreate<ThingType>("ThingType");
    const ClassBinding<ThingType> type;
    using Flag = bool() const;
    for (const auto& [name, member] : std::initializer_list<std::pair<const char*, bool (ThingType::*)() const>>{
             { "isGround", &ThingType::isGround }, { "isGroundBorder", &ThingType::isGroundBorder },
             { "isOnBottom", &ThingType::isOnBottom }, { "isOnTop", &ThingType::isOnTop },
             { "isStackable", &ThingType::isStackable }, { "isForceUse", &ThingType::isForceUse },
             { "isMultiUse", &ThingType::isMultiUse }, { "isWritable", &ThingType::isWritable },
             { "isChargeable", &ThingType::isChargeable }, { "isWritableOnce", &ThingType::isWritableOnce },
             { "isFluidContainer", &ThingType::isFluidContainer }, { "isSplash", &ThingType::isSplash },
             { "isNotWalkable", &ThingType::isNotWalkable }, { "isNotMoveable", &ThingType::isNotMoveable },
             { "blockProjectile", &ThingType::blockProjectile }, { "isNotPathable", &ThingType::isNotPathable },
             { "isPickupable", &ThingType::isPickupable }, { "isHangable", &ThingType::isHangable },
             { "isHookSouth", &ThingType::isHookSouth }, { "isHookEast", &ThingType::isHookEast },
             { "isRotateable", &ThingType::isRotateable }, { "hasLight", &ThingType::hasLight },
             { "isDontHide", &ThingType::isDontHide }, { "isTranslucent", &ThingType::isTranslucent },
             { "hasDisplacement", &ThingType::hasDisplacement }, { "hasElevation", &ThingType::hasElevation },
             { "isLyingCorpse", &ThingType::isLyingCorpse }, { "isAnimateAlways", &ThingType::isAnimateAlways },
             { "hasMiniMapColor", &ThingType::hasMiniMapColor }, { "hasLensHelp", &ThingType::hasLensHelp },
             { "isFullGround", &ThingType::isFullGround }, { "isIgnoreLook", &ThingType::isIgnoreLook },
             { "isCloth", &ThingType::isCloth }, { "isMarketable", &ThingType::isMarketable },
             { "isUsable", &ThingType::isUsable }, { "isWrapable", &ThingType::isWrapable },
             { "isUnwrapable", &ThingType::isUnwrapable }, { "hasWearOut", &ThingType::hasWearOut },
             { "hasClockExpire", &ThingType::hasClockExpire }, { "hasExpire", &ThingType::hasExpire },
             { "hasExpireStop", &ThingType::hasExpireStop }, { "isPodium", &ThingType::isPodium },
             { "isTopEffect", &ThingType::isTopEffect }, { "isAmmo", &ThingType::isAmmo },
             { "isDualWield", &ThingType::isDualWield }, { "hasSkillWheelGem", &ThingType::hasSkillWheelGem } })
        type.bind<Flag>(name, member);

    type.bind<uint16_t() const>("getId", &ThingType::getId);
    type.bind<ThingCategory() const>("getCategory", &ThingType::getCategory);
    type.bind<const Size&() const>("getSize", &ThingType::getSize);
    type.bind<const Point&() const>("getDisplacement", &ThingType::getDisplacement);
    for (const auto& [name, member] : std::initializer_list<std::pair<const char*, int (ThingType::*)() const>>{
             { "getWidth", &ThingType::getWidth }, { "getHeight", &ThingType::getHeight },
             { "getRealSize", &ThingType::getRealSize }, { "getLayers", &ThingType::getLayers },
             { "getNumPatternX", &ThingType::getNumPatternX }, { "getNumPatternY", &ThingType::getNumPatternY },
             { "getNumPatternZ", &ThingType::getNumPatternZ }, { "getDisplacementX", &ThingType::getDisplacementX },
             { "getDisplacementY", &ThingType::getDisplacementY }, { "getElevation", &ThingType::getElevation },
             { "getMaxTextLength", &ThingType::getMaxTextLength }, { "getMinimapColor", &ThingType::getMinimapColor },
             { "getLensHelp", &ThingType::getLensHelp }, { "getClothSlot", &ThingType::getClothSlot },
             { "getAnimationPhases", &ThingType::getAnimationPhases } })
        type.bind<int() const>(name, member);
    type.bind<uint16_t() const>("getGroundSpeed", &ThingType::getGroundSpeed);
    type.bind<const Light&() const>("getLight", &ThingType::getLight);
    type.bind<uint8_t() const>("getDefaultAction", &ThingType::getDefaultAction);
    type.bind<uint16_t() const>("getClassification", &ThingType::getClassification);
    for (const auto& [name, member] : std::initializer_list<std::pair<const char*, uint32_t (ThingType::*)() const>>{
             { "getCyclopediaType", &ThingType::getCyclopediaType }, { "getProficiencyId", &ThingType::getProficiencyId },
             { "getSkillWheelGemQualityId", &ThingType::getSkillWheelGemQualityId },
             { "getSkillWheelGemVocationId", &ThingType::getSkillWheelGemVocationId } })
        type.bind<uint32_t() const>(name, member);
    type.bind<const std::string&() const>("getName", &ThingType::getName);
    type.bind<const std::string&() const>("getDescription", &ThingType::getDescription);
    type.bind<const MarketData&() const>("getMarketData", &ThingType::getMarketData);
    type.bind<const std::vector<NPCData>&() const>("getNpcSaleData", &ThingType::getNpcSaleData);
    type.bind<const std::vector<uint32_t>&() const>("getSprites", &ThingType::getSprites);
    type.bind<bool(ThingAttr) const>("hasAttribute", &ThingType::hasAttribute);
    type.bind<bool() const>("isContainer", &ThingType::isContainer);
    type.bind<bool() const>("hasFloorChange", &ThingType::hasFloorChange);
    type.bind<void(bool)>("setPathable", &ThingType::setPathable);
    type.bind<int() const>("getMeanPrice", &ThingType::getMeanPrice);
    type.bind<uint32_t() const>("getWeaponType", &ThingType::getWeaponType);
    type.bind<uint32_t() const>("getMinimumLevel", &ThingType::getMinimumLevel);
    type.bind<uint32_t() const>("getImbueSlots", &ThingType::getImbueSlots);
    type.bind<const std::vector<uint32_t>&() const>("getRestrictVocation", &ThingType::getRestrictVocation);
}

}
