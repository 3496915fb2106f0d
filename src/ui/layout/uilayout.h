#pragma once

#include "resources/kvml/declarations.h"
#include "script/luaobject.h"
#include "ui/base/declarations.h"

#include <cstdint>

// Places the children of its owner widget. The owner holds its layout and
// the layout holds its owner; UIWidget::destroy breaks that cycle.
class UILayout : public LuaObject
{
public:
    explicit UILayout(UIWidgetPtr parentWidget);
    virtual ~UILayout() = default;

    // Runs internalUpdate and the owner's onLayoutUpdate. A call made while
    // internalUpdate runs adds one more pass to it (at most MaxMergedPasses in
    // all); one made from onLayoutUpdate, or beyond that count, becomes one
    // deferred update. Neither runs without a parent widget or while updates
    // are disabled.
    void update();
    // Throws std::bad_weak_ptr unless the layout is owned by a shared_ptr.
    // While an update runs, it asks that update for another pass instead.
    void updateLater();

    static constexpr int MaxMergedPasses = 4;

    // Enabling again runs none of the updates skipped meanwhile.
    void disableUpdates() { ++m_updateDisabled; }
    void enableUpdates();
    bool isUpdateDisabled() const { return m_updateDisabled > 0; }
    bool isUpdating() const { return m_updating; }
    // While deferring, update() means updateLater(): a style or a KVUI tree
    // that changes many children costs one pass.
    void beginDeferring() { ++m_deferring; }
    void endDeferring()
    {
        if (m_deferring > 0)
            --m_deferring;
    }
    // Defers the layout's updates for its own lifetime, when asked to.
    class DeferScope
    {
    public:
        DeferScope(const std::shared_ptr<UILayout>& layout, bool defer) : m_layout(defer ? layout : nullptr)
        {
            if (m_layout)
                m_layout->beginDeferring();
        }
        ~DeferScope()
        {
            if (m_layout)
                m_layout->endDeferring();
        }
        DeferScope(const DeferScope&) = delete;
        DeferScope& operator=(const DeferScope&) = delete;

    private:
        std::shared_ptr<UILayout> m_layout;
    };

    void setParent(UIWidgetPtr parentWidget) { m_parentWidget = std::move(parentWidget); }
    const UIWidgetPtr& getParentWidget() const { return m_parentWidget; }

    virtual void addWidget(const UIWidgetPtr&) {}
    virtual void removeWidget(const UIWidgetPtr&) {}
    virtual void applyStyle(const KVMLNodePtr&) {}
    virtual bool isUIAnchorLayout() const { return false; }
    virtual bool isUIBoxLayout() const { return false; }
    virtual bool isUIHorizontalLayout() const { return false; }
    virtual bool isUIVerticalLayout() const { return false; }
    virtual bool isUIGridLayout() const { return false; }

protected:
    // True when a child changed place.
    virtual bool internalUpdate() { return false; }

    // The setters' form: store, then update.
    template<typename T>
    void setAndUpdate(T& field, const T& value)
    {
        field = value;
        update();
    }

    UIWidgetPtr m_parentWidget;

private:
    std::shared_ptr<UILayout> selfLayout() { return std::static_pointer_cast<UILayout>(shared_from_this()); }

    uint8_t m_updateDisabled{ 0 };
    uint32_t m_deferring{ 0 };
    bool m_updating{ false };
    bool m_updateScheduled{ false };
    bool m_passRequested{ false };
};
