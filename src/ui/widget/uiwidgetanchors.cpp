#include "app/core/logger.h"
#include "app/stdext/exception.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/base/csstypes.h"
#include "ui/widget/uiwidget.h"

namespace {

// Anchor groups are keyed by the owning pointer.
UIWidgetPtr selfOf(const UIWidget& widget)
{
    return std::const_pointer_cast<UIWidget>(std::static_pointer_cast<const UIWidget>(widget.shared_from_this()));
}

}

UIAnchorLayoutPtr UIWidget::getAnchoredLayout() const
{
    if (!m_parent || !m_parent->m_layout || !m_parent->m_layout->isUIAnchorLayout())
        return nullptr;
    return std::static_pointer_cast<UIAnchorLayout>(m_parent->m_layout);
}

void UIWidget::addAnchor(Fw::AnchorEdge anchoredEdge, std::string_view hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (isDestroyed())
        return;
    if (const auto layout = getAnchoredLayout())
        layout->addAnchor(self(), anchoredEdge, hookedWidgetId, hookedEdge);
    else
        g_logger.traceError("cannot add anchors to widget '{}': the parent doesn't use anchors layout", m_id);
}

void UIWidget::removeAnchor(Fw::AnchorEdge anchoredEdge)
{
    addAnchor(anchoredEdge, "none", Fw::AnchorNone);
}

void UIWidget::fill(std::string_view hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const auto layout = getAnchoredLayout())
        layout->fill(self(), hookedWidgetId);
    else
        g_logger.traceError("cannot add anchors to widget '{}': the parent doesn't use anchors layout", m_id);
}

void UIWidget::centerIn(std::string_view hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const auto layout = getAnchoredLayout())
        layout->centerIn(self(), hookedWidgetId);
    else
        g_logger.traceError("cannot add anchors to widget '{}': the parent doesn't use anchors layout", m_id);
}

void UIWidget::breakAnchors()
{
    if (isDestroyed())
        return;
    if (const auto layout = getAnchoredLayout())
        layout->removeAnchors(self());
}

bool UIWidget::isAnchored() const
{
    const auto layout = getAnchoredLayout();
    return layout && layout->hasAnchors(selfOf(*this));
}

std::vector<Fw::AnchorEdge> UIWidget::getAnchors() const
{
    std::vector<Fw::AnchorEdge> edges;
    const auto layout = getAnchoredLayout();
    if (!layout)
        return edges;
    const auto group = layout->getAnchorGroup(selfOf(*this));
    if (!group)
        return edges;
    for (const auto& anchor : std::vector<UIAnchorPtr>(group->getAnchors()))
        edges.push_back(anchor->getAnchoredEdge());
    return edges;
}

Fw::AnchorEdge UIWidget::getAnchorType(Fw::AnchorEdge anchoredEdge) const
{
    const auto layout = getAnchoredLayout();
    if (!layout)
        return Fw::AnchorNone;
    const auto group = layout->getAnchorGroup(selfOf(*this));
    if (!group)
        return Fw::AnchorNone;
    for (const auto& anchor : std::vector<UIAnchorPtr>(group->getAnchors())) {
        if (anchor->getAnchoredEdge() == anchoredEdge)
            return anchor->getHookedEdge();
    }
    return Fw::AnchorNone;
}

void UIWidget::clearHtmlAnchors()
{
    if (isDestroyed())
        return;
    if (const auto layout = getAnchoredLayout()) {
        if (const auto group = layout->getAnchorGroup(self()))
            group->clear();
    }
}

void UIWidget::setLayout(const UILayoutPtr& layout)
{
    if (!layout)
        throw stdext::exception("attempt to set a nil layout to a widget");
    const UILayoutPtr oldLayout = m_layout;
    if (oldLayout)
        oldLayout->disableUpdates();
    layout->setParent(self());
    layout->disableUpdates();
    for (const auto& child : UIWidgetList(m_children)) {
        if (oldLayout)
            oldLayout->removeWidget(child);
        layout->addWidget(child);
    }
    if (oldLayout) {
        oldLayout->enableUpdates();
        oldLayout->setParent(nullptr);
        oldLayout->update();
    }
    layout->enableUpdates();
    m_layout = layout;
}

UIWidgetPtr UIWidget::getNextWidget() const
{
    if (!m_parent || m_childIndex >= m_parent->getChildCount() || m_childIndex < 1)
        return nullptr;
    return m_parent->m_children[static_cast<size_t>(m_childIndex)];
}

UIWidgetPtr UIWidget::getPrevWidget() const
{
    if (!m_parent || m_childIndex <= 1)
        return nullptr;
    return m_parent->m_children[static_cast<size_t>(m_childIndex - 2)];
}

UIWidgetPtr UIWidget::getContainingBlock() const
{
    if (m_positionType != PositionAbsolute)
        return m_parent;
    for (UIWidget* ancestor = m_parent.get(); ancestor; ancestor = ancestor->m_parent.get()) {
        if (ancestor->m_positionType != PositionStatic)
            return ancestor->self();
    }
    return nullptr;
}
