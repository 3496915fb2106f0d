#include "ui/layout/uilayout.h"

#include "app/core/eventdispatcher.h"
#include "ui/widget/uiwidget.h"

UILayout::UILayout(UIWidgetPtr parentWidget) :
    m_parentWidget(std::move(parentWidget))
{
}

void UILayout::update()
{
    if (!m_parentWidget || m_updateDisabled > 0)
        return;
    if (m_updating) {
        updateLater();
        return;
    }
    // The owner may drop this layout from its handler.
    const auto self = weak_from_this().lock();
    m_updating = true;
    internalUpdate();
    m_updating = false;
    if (const UIWidgetPtr owner = m_parentWidget)
        owner->onLayoutUpdate();
}

void UILayout::updateLater()
{
    if (m_updateDisabled > 0 || m_updateScheduled || !m_parentWidget)
        return;
    g_dispatcher.deferEvent([self = selfLayout()] {
        self->m_updateScheduled = false;
        self->update();
    });
    m_updateScheduled = true;
}

void UILayout::enableUpdates()
{
    if (m_updateDisabled > 0)
        --m_updateDisabled;
}
