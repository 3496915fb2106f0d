#pragma once

#include "app/core/luaobject.h"
#include "app/util/point.h"
#include "game/objects/attachedeffect.h"

#include <memory>
#include <string>
#include <vector>

class LightSink;
class ParticleEffect;
class UIWidget;
using ParticleEffectPtr = std::shared_ptr<ParticleEffect>;
using UIWidgetPtr = std::shared_ptr<UIWidget>;

// The base of everything on the map that carries decorations moving with
// it: attached effects, particle effects and widgets, with their events.
// Lists change only on the processing thread; draw passes only read them.
class AttachableObject : public LuaObject
{
public:
    AttachableObject() = default;
    // A copy carries the same effects, particles and widgets in lists of its own.
    AttachableObject(const AttachableObject& other);
    AttachableObject& operator=(const AttachableObject&) = delete;
    ~AttachableObject() override;

    virtual bool isTile() const { return false; }
    virtual bool isThing() const { return false; }

    const std::vector<AttachedEffectPtr>& getAttachedEffects() const;
    void attachEffect(const AttachedEffectPtr& effect);
    bool detachEffect(const AttachedEffectPtr& effect);
    bool detachEffectById(uint16_t id);
    AttachedEffectPtr getAttachedEffectById(uint16_t id) const;
    void clearAttachedEffects(bool ignoreEvents = false);
    void detachTemporaryEffects();
    void detachPermanentEffects();
    void turnAttachedEffects(uint8_t direction);
    bool hasAttachedEffects() const { return m_data && !m_data->effects.empty(); }
    // No effect, particle or widget attached and the owner not hidden.
    bool isUndecorated() const
    {
        return m_ownerHidingCount == 0 && (!m_data || (m_data->effects.empty() && m_data->particles.empty() && m_data->widgets.empty()));
    }
    // While above 0 the owner does not draw itself.
    bool isOwnerHidden() const { return m_ownerHidingCount > 0; }

    void attachParticleEffect(const std::string& name);
    bool detachParticleEffectByName(const std::string& name);
    void clearAttachedParticlesEffect();
    const std::vector<ParticleEffectPtr>& getAttachedParticleEffects() const;

    const std::vector<UIWidgetPtr>& getAttachedWidgets() const;
    bool hasAttachedWidget(const UIWidgetPtr& widget) const;
    void attachWidget(const UIWidgetPtr& widget);
    bool detachWidget(const UIWidgetPtr& widget);
    bool detachWidgetById(const std::string& id);
    UIWidgetPtr getAttachedWidgetById(const std::string& id) const;
    void clearAttachedWidgets(bool callEvent = true);

    void drawAttachedEffect(const Point& dest, const Point& ownerDest, LightSink* lightView, bool onTop);
    void drawAttachedLightEffect(const Point& dest, LightSink* lightView);
    void drawAttachedParticlesEffect(const Point& dest);

protected:
    virtual void onEffectAttaching(const AttachedEffectPtr& /*effect*/) {}
    virtual void onEffectAttached(const AttachedEffectPtr& /*effect*/) {}
    virtual void onEffectDetaching(const AttachedEffectPtr& /*effect*/) {}

private:
    struct Data
    {
        std::vector<AttachedEffectPtr> effects;
        std::vector<ParticleEffectPtr> particles;
        std::vector<UIWidgetPtr> widgets;
    };

    Data& data();
    // The common step of every detach; the entry stays in the list.
    void detachingEffect(const AttachedEffectPtr& effect, bool callEvent, bool callHook = true);
    void forgetWidget(const UIWidgetPtr& widget, bool callEvent);
    void detachEffectsWhere(bool permanent);

    std::shared_ptr<Data> m_data;
    uint8_t m_ownerHidingCount{ 0 };
};

using AttachableObjectPtr = std::shared_ptr<AttachableObject>;
