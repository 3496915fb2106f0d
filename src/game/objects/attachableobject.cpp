#include "game/objects/attachableobject.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "game/session/mapservices.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/particles/particleeffect.h"
#include "graphics/particles/particleeffecttype.h"
#include "graphics/particles/particlemanager.h"
#include "game/things/types/thingcategory.h"
#include "script/luaobjectfield.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>

namespace {

const std::vector<AttachedEffectPtr> NoEffects;
const std::vector<ParticleEffectPtr> NoParticles;
const std::vector<UIWidgetPtr> NoWidgets;
constexpr const char* WidgetDestroyCallback = "attached-widget-destroy";

AttachableObjectPtr selfOf(AttachableObject* object)
{
    return std::static_pointer_cast<AttachableObject>(object->asLuaObject());
}

} // namespace

AttachableObject::AttachableObject(const AttachableObject& other)
    : LuaObject(other), m_data(other.m_data ? std::make_shared<Data>(*other.m_data) : nullptr),
      m_ownerHidingCount(other.m_ownerHidingCount)
{
    // A widget has one owner on the map; the copy would destroy the original's.
    if (m_data)
        m_data->widgets.clear();
}

AttachableObject::~AttachableObject()
{
    if (!m_data)
        return;
    for (const AttachedEffectPtr& effect : m_data->effects)
        detachingEffect(effect, false, false);
    m_data->effects.clear();
    m_data->particles.clear();
    // The map's table holds the owner of each attached widget, so an owner
    // with widgets ends only while the table drops its entries: calling back
    // into the table from here would erase an entry a second time. No events
    // without an owner.
    for (const UIWidgetPtr& widget : m_data->widgets)
        widget->removeOnDestroyCallback(WidgetDestroyCallback);
    m_data->widgets.clear();
}

AttachableObject::Data& AttachableObject::data()
{
    if (!m_data)
        m_data = std::make_shared<Data>();
    return *m_data;
}

const std::vector<AttachedEffectPtr>& AttachableObject::getAttachedEffects() const
{
    return m_data ? m_data->effects : NoEffects;
}

const std::vector<ParticleEffectPtr>& AttachableObject::getAttachedParticleEffects() const
{
    return m_data ? m_data->particles : NoParticles;
}

const std::vector<UIWidgetPtr>& AttachableObject::getAttachedWidgets() const
{
    return m_data ? m_data->widgets : NoWidgets;
}

void AttachableObject::attachEffect(const AttachedEffectPtr& effect)
{
    if (!effect)
        return;
    onEffectAttaching(effect);
    if (effect->isHidedOwner())
        ++m_ownerHidingCount;
    const AttachableObjectPtr self = selfOf(this);
    if (effect->getDuration() != 0)
        g_dispatcher.scheduleEvent([self, effect] { self->detachEffect(effect); }, effect->getDuration());
    data().effects.push_back(effect);
    g_dispatcher.addEvent([self, effect] {
        self->onEffectAttached(effect);
        effect->callLuaField("onAttach", self->asLuaObject());
    });
}

void AttachableObject::detachingEffect(const AttachedEffectPtr& effect, bool callEvent, bool callHook)
{
    if (effect->isHidedOwner() && m_ownerHidingCount > 0)
        --m_ownerHidingCount;
    if (callHook)
        onEffectDetaching(effect);
    if (callEvent)
        effect->callLuaField("onDetach", asLuaObject());
}

bool AttachableObject::detachEffect(const AttachedEffectPtr& effect)
{
    if (!m_data || !effect)
        return false;
    auto& effects = m_data->effects;
    const auto it = std::find(effects.begin(), effects.end(), effect);
    if (it == effects.end())
        return false;
    const AttachedEffectPtr held = *it;
    detachingEffect(held, true);
    // The event may have changed the list: take out the entry that is still this effect.
    const auto again = std::find(effects.begin(), effects.end(), held);
    if (again != effects.end())
        effects.erase(again);
    return true;
}

bool AttachableObject::detachEffectById(uint16_t id)
{
    const AttachedEffectPtr effect = getAttachedEffectById(id);
    return effect && detachEffect(effect);
}

AttachedEffectPtr AttachableObject::getAttachedEffectById(uint16_t id) const
{
    for (const AttachedEffectPtr& effect : getAttachedEffects()) {
        if (effect->getId() == id)
            return effect;
    }
    return nullptr;
}

void AttachableObject::clearAttachedEffects(bool ignoreEvents)
{
    if (!m_data)
        return;
    auto effects = std::move(m_data->effects);
    m_data->effects.clear();
    for (const AttachedEffectPtr& effect : effects)
        detachingEffect(effect, !ignoreEvents);
}

void AttachableObject::detachTemporaryEffects()
{
    detachEffectsWhere(false);
}

void AttachableObject::detachPermanentEffects()
{
    detachEffectsWhere(true);
}

void AttachableObject::detachEffectsWhere(bool permanent)
{
    if (!m_data)
        return;
    auto effects = std::move(m_data->effects);
    m_data->effects.clear();
    for (const AttachedEffectPtr& effect : effects) {
        if (effect->isPermanent() != permanent)
            m_data->effects.push_back(effect);
        else
            detachingEffect(effect, true);
    }
}

void AttachableObject::turnAttachedEffects(uint8_t direction)
{
    for (const AttachedEffectPtr& effect : getAttachedEffects()) {
        const uint8_t category = effect->getThingCategory();
        if (effect->getThingId() != 0 && (category == ThingCategoryCreature || category == ThingCategoryMissile))
            effect->setDirection(static_cast<Kvc::Direction>(direction));
    }
}

void AttachableObject::attachParticleEffect(const std::string& name)
{
    if (ParticleEffectPtr effect = g_particles.createEffect(name))
        data().particles.push_back(std::move(effect));
}

bool AttachableObject::detachParticleEffectByName(const std::string& name)
{
    if (!m_data)
        return false;
    auto& particles = m_data->particles;
    const auto it = std::find_if(particles.begin(), particles.end(), [&](const ParticleEffectPtr& effect) {
        return effect->getEffectType() && effect->getEffectType()->getName() == name;
    });
    if (it == particles.end())
        return false;
    particles.erase(it);
    return true;
}

void AttachableObject::clearAttachedParticlesEffect()
{
    if (m_data)
        m_data->particles.clear();
}

bool AttachableObject::hasAttachedWidget(const UIWidgetPtr& widget) const
{
    const auto& widgets = getAttachedWidgets();
    return std::find(widgets.begin(), widgets.end(), widget) != widgets.end();
}

void AttachableObject::attachWidget(const UIWidgetPtr& widget)
{
    if (!widget || widget->isDestroyed() || hasAttachedWidget(widget))
        return;
    if (mapServices().hasAttachedWidget(widget)) {
        g_logger.error("Failed to attach widget {}, this widget is already attached to map.", widget->getId());
        return;
    }
    widget->setDraggable(false);
    widget->setParent(mapServices().getGameMapPanel());
    data().widgets.push_back(widget);
    const AttachableObjectPtr self = selfOf(this);
    mapServices().addAttachedWidget(widget, self);
    widget->callLuaField("onAttached", self->asLuaObject());
    const std::weak_ptr<AttachableObject> weakSelf = self;
    const std::weak_ptr<UIWidget> weakWidget = widget;
    widget->addOnDestroyCallback(WidgetDestroyCallback, [weakSelf, weakWidget] {
        const auto owner = weakSelf.lock();
        const auto destroyed = weakWidget.lock();
        if (owner && destroyed)
            owner->detachWidget(destroyed);
    });
}

// The event comes before the map destroys the widget, which takes its
// script fields with it.
void AttachableObject::forgetWidget(const UIWidgetPtr& widget, bool callEvent)
{
    const UIWidgetPtr held = widget;
    held->removeOnDestroyCallback(WidgetDestroyCallback);
    if (callEvent)
        held->callLuaField("onDetached", asLuaObject());
    mapServices().removeAttachedWidget(held);
}

bool AttachableObject::detachWidget(const UIWidgetPtr& widget)
{
    if (!m_data || !widget)
        return false;
    auto& widgets = m_data->widgets;
    const auto it = std::find(widgets.begin(), widgets.end(), widget);
    if (it == widgets.end())
        return false;
    const UIWidgetPtr held = widget;
    std::erase(widgets, held);
    forgetWidget(held, true);
    return true;
}

bool AttachableObject::detachWidgetById(const std::string& id)
{
    const UIWidgetPtr widget = getAttachedWidgetById(id);
    if (!widget)
        return false;
    std::erase(m_data->widgets, widget);
    forgetWidget(widget, true);
    return true;
}

UIWidgetPtr AttachableObject::getAttachedWidgetById(const std::string& id) const
{
    for (const UIWidgetPtr& widget : getAttachedWidgets()) {
        if (widget->getId() == id)
            return widget;
    }
    return nullptr;
}

void AttachableObject::clearAttachedWidgets(bool callEvent)
{
    if (!m_data)
        return;
    auto widgets = std::move(m_data->widgets);
    m_data->widgets.clear();
    for (const UIWidgetPtr& widget : widgets)
        forgetWidget(widget, callEvent);
}

void AttachableObject::drawAttachedEffect(const Point& dest, const Point& ownerDest, LightSink* lightView, bool onTop)
{
    if (!m_data)
        return;
    for (const AttachedEffectPtr& effect : m_data->effects) {
        effect->draw(effect->isFollowingOwner() ? ownerDest : dest, onTop, lightView, true);
        if (effect->getLoop() == 0) {
            const AttachableObjectPtr self = selfOf(this);
            g_dispatcher.addEvent([self, effect] { self->detachEffect(effect); });
        }
    }
}

void AttachableObject::drawAttachedLightEffect(const Point& dest, LightSink* lightView)
{
    if (!lightView || !m_data)
        return;
    const auto drawLight = [&](const auto& self, const AttachedEffectPtr& effect) -> void {
        effect->draw(dest, effect->getPlacement(effect->getDirection()).onTop, lightView, false);
        for (const AttachedEffectPtr& sub : effect->getEffects())
            self(self, sub);
    };
    for (const AttachedEffectPtr& effect : m_data->effects)
        drawLight(drawLight, effect);
}

void AttachableObject::drawAttachedParticlesEffect(const Point& dest)
{
    if (!m_data || m_data->particles.empty() || !g_drawPool.isValid())
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    pool->pushTransformMatrix();
    pool->translate(static_cast<float>(dest.x), static_cast<float>(dest.y));
    for (const ParticleEffectPtr& effect : m_data->particles)
        effect->render();
    pool->popTransformMatrix();
}
