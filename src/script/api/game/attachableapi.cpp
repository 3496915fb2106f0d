#include "script/api/game/gameapi.h"

#include "game/objects/attachableobject.h"
#include "game/objects/attachedeffect.h"
#include "game/objects/attachedeffectmanager.h"
#include "game/luavalues/gameluavalues.h"
#include "game/base/outfit.h"
#include "game/objects/container.h"
#include "game/map/core/tile.h"
#include "game/objects/thing.h"
#include "game/things/types/thingcategory.h"
#include "script/api/records/thingdataconversions.h"
#include "script/luabinder.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"
#include "script/luavaluecasts_containers.h"
#include "ui/widget/uiwidget.h"

#include <string>
#include <vector>

namespace script {

void registerAttachableObjectApi()
{
    using A = AttachableObject;
    g_lua.registerClass("AttachableObject");
    g_lua.bindClassMemberFunction<A, const std::vector<AttachedEffectPtr>&() const>("getAttachedEffects", &A::getAttachedEffects);
    g_lua.bindClassMemberFunction<A, void(const AttachedEffectPtr&)>("attachEffect", &A::attachEffect);
    g_lua.bindClassMemberFunction<A, bool(const AttachedEffectPtr&)>("detachEffect", &A::detachEffect);
    g_lua.bindClassMemberFunction<A, bool(uint16_t)>("detachEffectById", &A::detachEffectById);
    g_lua.bindClassMemberFunction<A, AttachedEffectPtr(uint16_t) const>("getAttachedEffectById", &A::getAttachedEffectById);
    g_lua.bindClassMemberFunction<A, void(bool)>("clearAttachedEffects", &A::clearAttachedEffects);
    g_lua.bindClassMemberFunction<A, void(const std::string&)>("attachParticleEffect", &A::attachParticleEffect);
    g_lua.bindClassMemberFunction<A, bool(const std::string&)>("detachParticleEffectByName", &A::detachParticleEffectByName);
    g_lua.bindClassMemberFunction<A, void()>("clearAttachedParticlesEffect", &A::clearAttachedParticlesEffect);
    g_lua.bindClassMemberFunction<A, const std::vector<UIWidgetPtr>&() const>("getAttachedWidgets", &A::getAttachedWidgets);
    g_lua.bindClassMemberFunction<A, void(const UIWidgetPtr&)>("attachWidget", &A::attachWidget);
    g_lua.bindClassMemberFunction<A, bool(const UIWidgetPtr&)>("detachWidget", &A::detachWidget);
    g_lua.bindClassMemberFunction<A, bool(const std::string&)>("detachWidgetById", &A::detachWidgetById);
    g_lua.bindClassMemberFunction<A, UIWidgetPtr(const std::string&) const>("getAttachedWidgetById", &A::getAttachedWidgetById);
}

void registerThingApi()
{
    using T = Thing;
    g_lua.registerClass("Thing", "AttachableObject");
    using Flag = bool() const;
    g_lua.bindClassMemberFunction<T, void(uint32_t)>("setId", &T::setId);
    g_lua.bindClassMemberFunction<T, void(std::string_view)>("setShader", &T::setShader);
    g_lua.bindClassMemberFunction<T, void(const Position&, uint8_t)>("setPosition", &T::setPosition);
    g_lua.bindClassMemberFunction<T, void(std::string_view)>("setMarked", &T::setMarked);
    g_lua.bindClassMemberFunction<T, void(bool)>("setAnimate", &T::setAnimate);
    g_lua.bindClassMemberFunction<T, bool() const>("isMarked", &T::isMarked);
    g_lua.bindClassMemberFunction<T, uint32_t() const>("getId", &T::getId);
    g_lua.bindClassMemberFunction<T, TilePtr() const>("getTile", &T::getTile);
    g_lua.bindClassMemberFunction<T, Position() const>("getPosition", &T::getPosition);
    g_lua.bindClassMemberFunction<T, int() const>("getStackPos", &T::getStackPos);
    g_lua.bindClassMemberFunction<T, const MarketData&() const>("getMarketData", &T::getMarketData);
    g_lua.bindClassMemberFunction<T, const std::vector<NPCData>&() const>("getNpcSaleData", &T::getNpcSaleData);
    g_lua.bindClassMemberFunction<T, int() const>("getMeanPrice", &T::getMeanPrice);
    g_lua.bindClassMemberFunction<T, int() const>("getStackPriority", &T::getStackPriority);
    g_lua.bindClassMemberFunction<T, ContainerPtr() const>("getParentContainer", &T::getParentContainer);
    g_lua.bindClassMemberFunction<T, Flag>("isItem", &T::isItem);
    g_lua.bindClassMemberFunction<T, Flag>("isMonster", &T::isMonster);
    g_lua.bindClassMemberFunction<T, Flag>("isNpc", &T::isNpc);
    g_lua.bindClassMemberFunction<T, Flag>("isCreature", &T::isCreature);
    g_lua.bindClassMemberFunction<T, Flag>("isEffect", &T::isEffect);
    g_lua.bindClassMemberFunction<T, Flag>("isMissile", &T::isMissile);
    g_lua.bindClassMemberFunction<T, Flag>("isPlayer", &T::isPlayer);
    g_lua.bindClassMemberFunction<T, Flag>("isLocalPlayer", &T::isLocalPlayer);
    g_lua.bindClassMemberFunction<T, Flag>("isGround", &T::isGround);
    g_lua.bindClassMemberFunction<T, Flag>("isGroundBorder", &T::isGroundBorder);
    g_lua.bindClassMemberFunction<T, Flag>("isOnBottom", &T::isOnBottom);
    g_lua.bindClassMemberFunction<T, Flag>("isOnTop", &T::isOnTop);
    g_lua.bindClassMemberFunction<T, Flag>("isContainer", &T::isContainer);
    g_lua.bindClassMemberFunction<T, Flag>("isForceUse", &T::isForceUse);
    g_lua.bindClassMemberFunction<T, Flag>("isMultiUse", &T::isMultiUse);
    g_lua.bindClassMemberFunction<T, Flag>("isRotateable", &T::isRotateable);
    g_lua.bindClassMemberFunction<T, Flag>("isNotMoveable", &T::isNotMoveable);
    g_lua.bindClassMemberFunction<T, Flag>("isPickupable", &T::isPickupable);
    g_lua.bindClassMemberFunction<T, Flag>("isIgnoreLook", &T::isIgnoreLook);
    g_lua.bindClassMemberFunction<T, Flag>("isStackable", &T::isStackable);
    g_lua.bindClassMemberFunction<T, Flag>("isHookSouth", &T::isHookSouth);
    g_lua.bindClassMemberFunction<T, Flag>("isTranslucent", &T::isTranslucent);
    g_lua.bindClassMemberFunction<T, Flag>("isFullGround", &T::isFullGround);
    g_lua.bindClassMemberFunction<T, Flag>("isMarketable", &T::isMarketable);
    g_lua.bindClassMemberFunction<T, Flag>("isUsable", &T::isUsable);
    g_lua.bindClassMemberFunction<T, Flag>("isWrapable", &T::isWrapable);
    g_lua.bindClassMemberFunction<T, Flag>("isUnwrapable", &T::isUnwrapable);
    g_lua.bindClassMemberFunction<T, Flag>("isTopEffect", &T::isTopEffect);
    g_lua.bindClassMemberFunction<T, Flag>("isLyingCorpse", &T::isLyingCorpse);
    g_lua.bindClassMemberFunction<T, PLAYER_ACTION() const>("getDefaultAction", &T::getDefaultAction);
    g_lua.bindClassMemberFunction<T, uint16_t() const>("getClassification", &T::getClassification);
    g_lua.bindClassMemberFunction<T, uint32_t() const>("getCyclopediaType", &T::getCyclopediaType);
    g_lua.bindClassMemberFunction<T, uint32_t() const>("getProficiencyId", &T::getProficiencyId);
    g_lua.bindClassMemberFunction<T, void(std::string_view)>("setHighlight", &T::setHighlight);
    g_lua.bindClassMemberFunction<T, bool() const>("isHighlighted", &T::isHighlighted);
    g_lua.bindClassMemberFunction<T, int(int, int, int, int, int)>("getExactSize", &T::getExactSize);
    g_lua.bindClassMemberFunction<T, float() const>("getScaleFactor", &T::getScaleFactor);
    g_lua.bindClassMemberFunction<T, void(float, uint16_t)>("setScaleFactor", &T::setScaleFactor);
    g_lua.bindClassMemberFunction<T, bool() const>("canAnimate", &T::canAnimate);
    g_lua.bindClassMemberFunction<T, Flag>("isAmmo", &T::isAmmo);
    g_lua.bindClassMemberFunction<T, Flag>("hasExpireStop", &T::hasExpireStop);
    g_lua.bindClassMemberFunction<T, Flag>("hasWearout", &T::hasWearOut);
}

namespace {

// The category crosses as its number; the effect checks it against the stores.
AttachedEffectPtr createAttachedEffect(uint16_t thingId, ThingCategory category) { return AttachedEffect::create(thingId, category); }

}

void registerAttachedEffectApi()
{
    using E = AttachedEffect;
    g_lua.registerClass("AttachedEffect");
    g_lua.bindClassStaticFunction<E, AttachedEffectPtr(uint16_t, ThingCategory)>("create", &createAttachedEffect);
    g_lua.bindClassMemberFunction<E, AttachedEffectPtr() const>("clone", &E::clone);
    g_lua.bindClassMemberFunction<E, uint16_t() const>("getId", &E::getId);
    g_lua.bindClassMemberFunction<E, float() const>("getSpeed", &E::getSpeed);
    g_lua.bindClassMemberFunction<E, void(bool)>("setOnTop", &E::setOnTop);
    g_lua.bindClassMemberFunction<E, void(float)>("setSpeed", &E::setSpeed);
    g_lua.bindClassMemberFunction<E, void(bool)>("setDisableWalkAnimation", &E::setDisableWalkAnimation);
    g_lua.bindClassMemberFunction<E, void(float)>("setOpacity", &E::setOpacity);
    g_lua.bindClassMemberFunction<E, void(uint16_t)>("setDuration", &E::setDuration);
    g_lua.bindClassMemberFunction<E, uint16_t() const>("getDuration", &E::getDuration);
    g_lua.bindClassMemberFunction<E, void(bool)>("setHideOwner", &E::setHideOwner);
    g_lua.bindClassMemberFunction<E, void(int8_t)>("setLoop", &E::setLoop);
    g_lua.bindClassMemberFunction<E, void(bool)>("setPermanent", &E::setPermanent);
    g_lua.bindClassMemberFunction<E, bool() const>("isPermanent", &E::isPermanent);
    g_lua.bindClassMemberFunction<E, void(bool)>("setTransform", &E::setTransform);
    g_lua.bindClassMemberFunction<E, void(int16_t, int16_t)>("setOffset", &E::setOffset);
    g_lua.bindClassMemberFunction<E, void(Kvc::Direction, int8_t, int8_t, bool)>("setDirOffset", &E::setDirOffset);
    g_lua.bindClassMemberFunction<E, void(Kvc::Direction, bool)>("setOnTopByDir", &E::setOnTopByDir);
    g_lua.bindClassMemberFunction<E, void(std::string_view)>("setShader", &E::setShader);
    g_lua.bindClassMemberFunction<E, void(const Size&)>("setSize", &E::setSize);
    g_lua.bindClassMemberFunction<E, bool() const>("canDrawOnUI", &E::canDrawOnUI);
    g_lua.bindClassMemberFunction<E, void(bool)>("setCanDrawOnUI", &E::setCanDrawOnUI);
    g_lua.bindClassMemberFunction<E, void(const AttachedEffectPtr&)>("attachEffect", &E::attachEffect);
    g_lua.bindClassMemberFunction<E, void(DrawOrder)>("setDrawOrder", &E::setDrawOrder);
    g_lua.bindClassMemberFunction<E, void(const Light&)>("setLight", &E::setLight);
    g_lua.bindClassMemberFunction<E, void(uint8_t, uint8_t, uint16_t)>("setBounce", &E::setBounce);
    g_lua.bindClassMemberFunction<E, void(uint8_t, uint8_t, uint16_t)>("setPulse", &E::setPulse);
    g_lua.bindClassMemberFunction<E, void(uint8_t, uint8_t, uint16_t)>("setFade", &E::setFade);
    g_lua.bindClassMemberFunction<E, void(bool)>("setFollowOwner", &E::setFollowOwner);
    g_lua.bindClassMemberFunction<E, bool() const>("isFollowingOwner", &E::isFollowingOwner);
    g_lua.bindClassMemberFunction<E, void(Kvc::Direction)>("setDirection", &E::setDirection);
    g_lua.bindClassMemberFunction<E, Kvc::Direction() const>("getDirection", &E::getDirection);
    g_lua.bindClassMemberFunction<E, void(const Position&, const Position&)>("move", &E::move);
}

void registerAttachedEffectsTable()
{
    AttachedEffectManager* const registry = &g_attachedEffects;
    const char* table = "g_attachedEffects";
    using M = AttachedEffectManager;
    g_lua.registerSingletonClass(table);
    g_lua.bindSingletonFunction<AttachedEffectPtr(uint16_t) const>(table, "getById", &M::getById, registry);
    // The registry keeps the category as its byte.
    using ByThing = AttachedEffectPtr(uint16_t, std::string_view, uint16_t, ThingCategory);
    g_lua.bindSingletonFunction<ByThing, M>(table, "registerByThing", +[](uint16_t id, std::string_view name, uint16_t thingId,
                                                                          ThingCategory category) {
        return g_attachedEffects.registerByThing(id, name, thingId, category);
    });
    g_lua.bindSingletonFunction<AttachedEffectPtr(uint16_t, std::string_view, std::string_view, bool)>(
        table, "registerByImage", &M::registerByImage, registry);
    g_lua.bindSingletonFunction<void(uint16_t)>(table, "remove", &M::remove, registry);
    g_lua.bindSingletonFunction<void()>(table, "clear", &M::clear, registry);
}

} // namespace script
