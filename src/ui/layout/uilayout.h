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

    // Runs internalUpdate and the owner's onLayoutUpdate; a call made while
    // one runs becomes one deferred update. Neither runs without a parent
    // widget or while updates are disabled.
    void update();
    // Throws std::bad_weak_ptr unless the layout is owned by a shared_ptr.
    void updateLater();

    // Enabling again runs none of the updates skipped meanwhile.
    void disableUpdates() { ++m_updateDisabled; }
    void enableUpdates();
    bool isUpdateDisabled() const { return m_updateDisabled > 0; }
    bool isUpdating() const { return m_updating; }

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
    bool m_updating{ false };
    bool m_updateScheduled{ false };
};
