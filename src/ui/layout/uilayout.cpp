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
    if (m_updating || m_deferring > 0) {
        updateLater();
        return;
    }
    // The owner may drop this layout from its handler.
    const auto self = weak_from_this().lock();
    m_updating = true;
    // Children moved by a pass ask for another one; it runs here rather than
    // a dispatcher turn later, so a layout settles before anything is drawn.
    for (int pass = 0; pass < MaxMergedPasses; ++pass) {
        m_passRequested = false;
        internalUpdate();
        if (!m_passRequested || !m_parentWidget || m_updateDisabled > 0)
            break;
    }
    if (const UIWidgetPtr owner = m_parentWidget)
        owner->onLayoutUpdate();
    m_updating = false;
    // A layout still moving after the merged passes, or asked again by the
    // owner's handler, continues on a later turn.
    if (m_passRequested) {
        m_passRequested = false;
        updateLater();
    }
}

void UILayout::updateLater()
{
    if (m_updateDisabled > 0 || !m_parentWidget)
        return;
    if (m_updating) {
        m_passRequested = true;
        return;
    }
    if (m_updateScheduled)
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
