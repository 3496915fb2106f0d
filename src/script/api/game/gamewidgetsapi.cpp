#include "script/api/game/gamewidgetsapi.h"

#include "game/luavalues/gameluavalues.h"
#include "game/map/widgets/uicreature.h"
#include "game/map/widgets/uieffect.h"
#include "game/map/widgets/uigraph.h"
#include "game/map/widgets/uiitem.h"
#include "game/map/widgets/uimissile.h"
#include "game/map/widgets/uiprogressrect.h"
#include "game/map/widgets/uisprite.h"
#include "script/api/ui/classbinding.h"
#include "script/luavaluecasts.h"

namespace script {

void registerFlipDirection()
{
    g_lua.createTable(0, 3);
    g_lua.pushInteger(FlipDirection::None);
    g_lua.setField("None");
    g_lua.pushInteger(FlipDirection::Horizontal);
    g_lua.setField("Horizontal");
    g_lua.pushInteger(FlipDirection::Vertical);
    g_lua.setField("Vertical");
    g_lua.setGlobal("FlipDirection");
}

void registerItemWidget()
{
    using W = UIItem;
    const auto item = registerWidgetClass<W>("UIItem");
    item.bind<void(int)>("setItemId", &W::setItemId);
    item.bind<void(int)>("setItemCount", &W::setItemCount);
    item.bind<void(int)>("setItemSubType", &W::setItemSubType);
    item.bind<void(bool)>("setItemVisible", &W::setItemVisible);
    item.bind<void(const ItemPtr&)>("setItem", &W::setItem);
    item.bind<void(bool)>("setVirtual", &W::setVirtual);
    item.bind<void(bool)>("setShowCount", &W::setShowCount);
    item.bind<void(bool)>("setShowDuration", &W::setShowDuration);
    item.bind<void(bool)>("setShowCharges", &W::setShowCharges);
    item.bind<void(int)>("setDisplayCount", &W::setDisplayCount);
    item.bind<void()>("clearItem", &W::clearItem);
    item.bind<int() const>("getItemId", &W::getItemId);
    item.bind<int() const>("getItemCount", &W::getItemCount);
    item.bind<int() const>("getItemSubType", &W::getItemSubType);
    item.bind<int() const>("getItemCountOrSubType", &W::getItemCountOrSubType);
    item.bind<const ItemPtr&() const>("getItem", &W::getItem);
    item.bind<bool() const>("isVirtual", &W::isVirtual);
    item.bind<bool() const>("isItemVisible", &W::isItemVisible);
    item.bind<void(uint8_t)>("setFlipDirection", &W::setFlipDirection);
    item.bind<uint8_t() const>("getFlipDirection", &W::getFlipDirection);
}

void registerCreatureWidget()
{
    using W = UICreature;
    const auto creature = registerWidgetClass<W>("UICreature");
    creature.bind<void(const CreaturePtr&)>("setCreature", &W::setCreature);
    creature.bind<void(const Outfit&)>("setOutfit", &W::setOutfit);
    creature.bind<void(uint8_t)>("setCreatureSize", &W::setCreatureSize);
    creature.bind<const CreaturePtr&() const>("getCreature", &W::getCreature);
    creature.bind<uint8_t() const>("getCreatureSize", &W::getCreatureSize);
    creature.bind<Kvc::Direction() const>("getDirection", &W::getDirection);
    creature.bind<void(Kvc::Direction)>("setDirection", &W::setDirection);
    creature.bind<void(bool)>("setCenter", &W::setCenter);
    creature.bind<bool() const>("isCentered", &W::isCentered);
}

void registerGraphWidget()
{
    using W = UIGraph;
    const auto graph = registerWidgetClass<W>("UIGraph");
    graph.bind<void()>("clear", &W::clear);
    graph.bind<size_t()>("createGraph", &W::createGraph);
    graph.bind<size_t() const>("getGraphsCount", &W::getGraphsCount);
    graph.bind<void(size_t, int, bool)>("addValue", &W::addValue);
    graph.bind<void(int)>("setCapacity", &W::setCapacity);
    graph.bind<void(const std::string&)>("setTitle", &W::setTitle);
    graph.bind<void(bool)>("setShowLabels", &W::setShowLabels);
    graph.bind<void(bool)>("setShowInfo", &W::setShowInfo);
    graph.bind<void(size_t, int)>("setLineWidth", &W::setLineWidth);
    graph.bind<void(size_t, const Color&)>("setLineColor", &W::setLineColor);
    graph.bind<void(size_t, const std::string&)>("setInfoText", &W::setInfoText);
    graph.bind<void(size_t, const Color&)>("setInfoLineColor", &W::setInfoLineColor);
    graph.bind<void(size_t, const Color&)>("setTextBackground", &W::setTextBackground);
    graph.bind<void(size_t, bool)>("setGraphVisible", &W::setGraphVisible);
}

void registerProgressRectWidget()
{
    using W = UIProgressRect;
    const auto progress = registerWidgetClass<W>("UIProgressRect");
    progress.bind<void(float)>("setPercent", &W::setPercent);
    progress.bind<float() const>("getPercent", &W::getPercent);
    progress.bind<void()>("stop", &W::stop);
    progress.bind<void(uint32_t)>("setDuration", &W::setDuration);
    progress.bind<void()>("start", &W::start);
    progress.bind<void(bool)>("showTime", &W::showTime);
    progress.bind<void(bool)>("showProgress", &W::showProgress);
    progress.bind<uint32_t() const>("getTimeElapsed", &W::getTimeElapsed);
    progress.bind<uint32_t() const>("getDuration", &W::getDuration);
    progress.bind<void(bool)>("setPercentReverse", &W::setPercentReverse);
    progress.bind<bool() const>("isPercentReverse", &W::isPercentReverse);
}

void registerSpriteWidget()
{
    using W = UISprite;
    const auto sprite = registerWidgetClass<W>("UISprite");
    sprite.bind<void(int)>("setSpriteId", &W::setSpriteId);
    sprite.bind<void()>("clearSprite", &W::clearSprite);
    sprite.bind<int() const>("getSpriteId", &W::getSpriteId);
    sprite.bind<void(const Color&)>("setSpriteColor", &W::setSpriteColor);
    sprite.bind<bool() const>("hasSprite", &W::hasSprite);
}

void registerEffectWidget()
{
    using W = UIEffect;
    const auto effect = registerWidgetClass<W>("UIEffect");
    effect.bind<void(int)>("setEffectId", &W::setEffectId);
    effect.bind<void(bool)>("setEffectVisible", &W::setEffectVisible);
    effect.bind<void(const EffectPtr&)>("setEffect", &W::setEffect);
    effect.bind<void(bool)>("setVirtual", &W::setVirtual);
    effect.bind<void()>("clearEffect", &W::clearEffect);
    effect.bind<int() const>("getEffectId", &W::getEffectId);
    effect.bind<EffectPtr() const>("getEffect", &W::getEffect);
    effect.bind<bool() const>("isVirtual", &W::isVirtual);
    effect.bind<bool() const>("isEffectVisible", &W::isEffectVisible);
}

void registerMissileWidget()
{
    using W = UIMissile;
    const auto missile = registerWidgetClass<W>("UIMissile");
    missile.bind<void(int)>("setMissileId", &W::setMissileId);
    missile.bind<void(bool)>("setMissileVisible", &W::setMissileVisible);
    missile.bind<void(const MissilePtr&)>("setMissile", &W::setMissile);
    missile.bind<void(bool)>("setVirtual", &W::setVirtual);
    missile.bind<void()>("clearMissile", &W::clearMissile);
    missile.bind<int() const>("getMissileId", &W::getMissileId);
    missile.bind<MissilePtr() const>("getMissile", &W::getMissile);
    missile.bind<bool() const>("isVirtual", &W::isVirtual);
    missile.bind<bool() const>("isMissileVisible", &W::isMissileVisible);
    missile.bind<void(Kvc::Direction)>("setDirection", &W::setDirection);
    missile.bind<Kvc::Direction() const>("getDirection", &W::getDirection);
}

}
