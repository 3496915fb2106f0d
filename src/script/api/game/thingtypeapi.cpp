#include "script/api/game/thingtypeapi.h"

#include "game/things/types/thingtype.h"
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
    type.bind<uint16_t() const>("getId", &ThingType::getId);
    type.bind<int() const>("getClothSlot", &ThingType::getClothSlot);
    type.bind<ThingCategory() const>("getCategory", &ThingType::getCategory);
    type.bind<const Size&() const>("getSize", &ThingType::getSize);
    type.bind<int() const>("getWidth", &ThingType::getWidth);
    type.bind<int() const>("getHeight", &ThingType::getHeight);
    type.bind<const Point&() const>("getDisplacement", &ThingType::getDisplacement);
    type.bind<int() const>("getDisplacementX", &ThingType::getDisplacementX);
    type.bind<int() const>("getDisplacementY", &ThingType::getDisplacementY);
    type.bind<int() const>("getRealSize", &ThingType::getRealSize);
    type.bind<int() const>("getLayers", &ThingType::getLayers);
    type.bind<int() const>("getNumPatternX", &ThingType::getNumPatternX);
    type.bind<int() const>("getNumPatternY", &ThingType::getNumPatternY);
    type.bind<int() const>("getNumPatternZ", &ThingType::getNumPatternZ);
    type.bind<int() const>("getAnimationPhases", &ThingType::getAnimationPhases);
    type.bind<uint16_t() const>("getGroundSpeed", &ThingType::getGroundSpeed);
    type.bind<int() const>("getMaxTextLength", &ThingType::getMaxTextLength);
    type.bind<const Light&() const>("getLight", &ThingType::getLight);
    type.bind<int() const>("getMinimapColor", &ThingType::getMinimapColor);
    type.bind<int() const>("getLensHelp", &ThingType::getLensHelp);
    type.bind<int() const>("getElevation", &ThingType::getElevation);
    type.bind<Flag>("isGround", &ThingType::isGround);
    type.bind<Flag>("isGroundBorder", &ThingType::isGroundBorder);
    type.bind<Flag>("isOnBottom", &ThingType::isOnBottom);
    type.bind<Flag>("isOnTop", &ThingType::isOnTop);
    type.bind<bool() const>("isContainer", &ThingType::isContainer);
    type.bind<Flag>("isStackable", &ThingType::isStackable);
    type.bind<Flag>("isForceUse", &ThingType::isForceUse);
    type.bind<Flag>("isMultiUse", &ThingType::isMultiUse);
    type.bind<Flag>("isWritable", &ThingType::isWritable);
    type.bind<Flag>("isChargeable", &ThingType::isChargeable);
    type.bind<Flag>("isWritableOnce", &ThingType::isWritableOnce);
    type.bind<Flag>("isFluidContainer", &ThingType::isFluidContainer);
    type.bind<Flag>("isSplash", &ThingType::isSplash);
    type.bind<Flag>("isNotWalkable", &ThingType::isNotWalkable);
    type.bind<Flag>("isNotMoveable", &ThingType::isNotMoveable);
    type.bind<Flag>("blockProjectile", &ThingType::blockProjectile);
    type.bind<Flag>("isNotPathable", &ThingType::isNotPathable);
    type.bind<void(bool)>("setPathable", &ThingType::setPathable);
    type.bind<Flag>("isPickupable", &ThingType::isPickupable);
    type.bind<Flag>("isHangable", &ThingType::isHangable);
    type.bind<Flag>("isHookSouth", &ThingType::isHookSouth);
    type.bind<Flag>("isHookEast", &ThingType::isHookEast);
    type.bind<Flag>("isRotateable", &ThingType::isRotateable);
    type.bind<Flag>("hasLight", &ThingType::hasLight);
    type.bind<Flag>("isDontHide", &ThingType::isDontHide);
    type.bind<Flag>("isTranslucent", &ThingType::isTranslucent);
    type.bind<Flag>("hasDisplacement", &ThingType::hasDisplacement);
    type.bind<Flag>("hasElevation", &ThingType::hasElevation);
    type.bind<bool() const>("hasFloorChange", &ThingType::hasFloorChange);
    type.bind<Flag>("isLyingCorpse", &ThingType::isLyingCorpse);
    type.bind<Flag>("isAnimateAlways", &ThingType::isAnimateAlways);
    type.bind<Flag>("hasMiniMapColor", &ThingType::hasMiniMapColor);
    type.bind<Flag>("hasLensHelp", &ThingType::hasLensHelp);
    type.bind<Flag>("isFullGround", &ThingType::isFullGround);
    type.bind<Flag>("isIgnoreLook", &ThingType::isIgnoreLook);
    type.bind<Flag>("isCloth", &ThingType::isCloth);
    type.bind<Flag>("isMarketable", &ThingType::isMarketable);
    type.bind<const MarketData&() const>("getMarketData", &ThingType::getMarketData);
    type.bind<const std::vector<NPCData>&() const>("getNpcSaleData", &ThingType::getNpcSaleData);
    type.bind<int() const>("getMeanPrice", &ThingType::getMeanPrice);
    type.bind<Flag>("isUsable", &ThingType::isUsable);
    type.bind<Flag>("isWrapable", &ThingType::isWrapable);
    type.bind<Flag>("isUnwrapable", &ThingType::isUnwrapable);
    type.bind<Flag>("isTopEffect", &ThingType::isTopEffect);
    type.bind<const std::vector<uint32_t>&() const>("getSprites", &ThingType::getSprites);
    type.bind<bool(ThingAttr) const>("hasAttribute", &ThingType::hasAttribute);
    type.bind<uint16_t() const>("getClassification", &ThingType::getClassification);
    type.bind<Flag>("hasWearOut", &ThingType::hasWearOut);
    type.bind<Flag>("hasClockExpire", &ThingType::hasClockExpire);
    type.bind<Flag>("hasExpire", &ThingType::hasExpire);
    type.bind<Flag>("hasExpireStop", &ThingType::hasExpireStop);
    type.bind<Flag>("isPodium", &ThingType::isPodium);
    type.bind<PLAYER_ACTION() const>("getDefaultAction", &ThingType::getDefaultAction);
    type.bind<const std::string&() const>("getName", &ThingType::getName);
    type.bind<const std::string&() const>("getDescription", &ThingType::getDescription);
    type.bind<Flag>("isAmmo", &ThingType::isAmmo);
    type.bind<Flag>("isDualWield", &ThingType::isDualWield);
    type.bind<Flag>("hasSkillWheelGem", &ThingType::hasSkillWheelGem);
    type.bind<uint32_t() const>("getSkillWheelGemQualityId", &ThingType::getSkillWheelGemQualityId);
    type.bind<uint32_t() const>("getSkillWheelGemVocationId", &ThingType::getSkillWheelGemVocationId);
    type.bind<uint32_t() const>("getCyclopediaType", &ThingType::getCyclopediaType);
    type.bind<uint32_t() const>("getProficiencyId", &ThingType::getProficiencyId);
    type.bind<uint32_t() const>("getWeaponType", &ThingType::getWeaponType);
    type.bind<uint32_t() const>("getMinimumLevel", &ThingType::getMinimumLevel);
    type.bind<uint32_t() const>("getImbueSlots", &ThingType::getImbueSlots);
    type.bind<const std::vector<uint32_t>&() const>("getRestrictVocation", &ThingType::getRestrictVocation);
}

}
