#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "script/luainterface.h"
#include "ui/html/htmlnode.h"
#include "ui/layout/uianchorlayout.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <unordered_set>

namespace {

enum class FieldHolds
{
    Nothing,
    Widget,
    SomethingElse
};

// What the widget's script field under the key holds; only widgets count as
// child fields, so a handler is never taken for one.
FieldHolds fieldHolds(UIWidget& widget, std::string_view key, const UIWidget* child = nullptr)
{
    if (widget.getFieldsTableRef() == -1 || !g_lua.getCurrentState())
        return FieldHolds::Nothing;
    getLuaField(widget, key);
    FieldHolds holds = FieldHolds::SomethingElse;
    if (g_lua.isNil())
        holds = FieldHolds::Nothing;
    else if (const LuaObjectPtr object = g_lua.toObject(-1);
             object && dynamic_cast<UIWidget*>(object.get()) && (!child || object.get() == child))
        holds = FieldHolds::Widget;
    g_lua.pop();
    return holds;
}

void storeField(UIWidget& widget, std::string_view key, const UIWidgetPtr& value)
{
    if (!g_lua.getCurrentState())
        return;
    g_lua.pushObject(value);
    luaSetField(widget, key);
}

}

int UIWidget::findChildPosition(const UIWidget* child) const
{
    // A child's index is its place among its parent's children, so no scan
    // is needed; the check against the slot covers a widget of another parent.
    const int position = child->m_childIndex - 1;
    if (position < 0 || position >= getChildCount() || m_children[static_cast<size_t>(position)].get() != child)
        return -1;
    return position;
}

void UIWidget::renumberChildren(size_t from, size_t to)
{
    to = std::min(to, m_children.size());
    for (size_t i = from; i < to; ++i)
        m_children[i]->m_childIndex = static_cast<int32_t>(i + 1);
}

void UIWidget::linkParent(const UIWidgetPtr& parent)
{
    m_parent = parent;
    const uint32_t depth = parent ? parent->m_depth + 1 : 1;
    if (depth == m_depth)
        return;
    m_depth = depth;
    if (m_children.empty())
        return;
    std::vector<UIWidget*> pending{ this };
    while (!pending.empty()) {
        const UIWidget* widget = pending.back();
        pending.pop_back();
        for (const auto& child : widget->m_children) {
            child->m_depth = widget->m_depth + 1;
            if (!child->m_children.empty())
                pending.push_back(child.get());
        }
    }
}

size_t UIWidget::subtreeLevels(size_t limit) const
{
    if (m_children.empty())
        return 1;
    size_t deepest = 0;
    std::vector<std::pair<const UIWidget*, size_t>> pending{ { this, 1 } };
    while (!pending.empty()) {
        const auto [widget, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        if (deepest > limit)
            break;
        for (const auto& child : widget->m_children)
            pending.emplace_back(child.get(), level + 1);
    }
    return deepest;
}

bool UIWidget::fitsBelow(const UIWidget& child, std::string_view operation) const
{
    const size_t above = m_depth;
    const size_t limit = MaxWidgetDepth;
    if (above < limit && child.subtreeLevels(limit - above) <= limit - above)
        return true;
    g_logger.traceWarning("attempt to {} '{}' into '{}' nests widgets deeper than {} levels", operation, child.getId(),
                          m_id, limit);
    return false;
}

void UIWidget::detachFromOtherParent(const UIWidgetPtr& child)
{
    // The old parent finds the child by its index, so it lets go before
    // the index changes.
    if (child->m_parent && child->m_parent.get() != this) {
        const UIWidgetPtr oldParent = child->m_parent;
        oldParent->removeChild(child);
    }
}

void UIWidget::ensureLayout()
{
    if (!m_layout)
        m_layout = std::make_shared<UIAnchorLayout>(self());
}

bool UIWidget::isSelfOrAncestor(const UIWidget* widget) const
{
    if (widget == this)
        return true;
    // A widget without children is nobody's ancestor, and only the levels
    // between the two can hold it.
    if (!widget || widget->m_children.empty() || widget->m_depth >= m_depth)
        return false;
    const UIWidget* ancestor = this;
    while (ancestor && ancestor->m_depth > widget->m_depth)
        ancestor = ancestor->m_parent.get();
    return ancestor == widget;
}

bool UIWidget::acceptsChild(const UIWidgetPtr& child, std::string_view operation, bool refuseDestroyed) const
{
    if (!child) {
        g_logger.traceWarning("attempt to {} a null child into a UIWidget", operation);
        return false;
    }
    if (refuseDestroyed && child->isDestroyed()) {
        g_logger.traceWarning("attempt to {} a destroyed child into a UIWidget", operation);
        return false;
    }
    // A destroyed widget ends nothing it would take, and the child would
    // hold it through its parent link for ever.
    if (refuseDestroyed && isDestroyed()) {
        g_logger.traceWarning("attempt to {} a child into a destroyed UIWidget", operation);
        return false;
    }
    if (hasChild(child)) {
        g_logger.traceWarning("attempt to {} a child again into a UIWidget", operation);
        return false;
    }
    if (isSelfOrAncestor(child.get())) {
        g_logger.traceWarning("attempt to {} a widget into itself or into one of its descendants", operation);
        return false;
    }
    return fitsBelow(*child, operation);
}

bool UIWidget::parentFieldHoldsSelf(const UIWidget& parent, std::string_view id)
{
    return fieldHolds(const_cast<UIWidget&>(parent), id, this) == FieldHolds::Widget;
}

bool UIWidget::hasChild(const UIWidgetPtr& child) const
{
    return child && findChildPosition(child.get()) >= 0;
}

bool UIWidget::isChildLocked(const UIWidgetPtr& child) const
{
    return child && std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child) != m_lockedChildren.end();
}

void UIWidget::addChild(const UIWidgetPtr& child)
{
    if (!acceptsChild(child, "add", true))
        return;
    detachFromOtherParent(child);

    const UIWidgetPtr oldLastChild = getChildByIndex(-1);
    m_children.push_back(child);
    m_childrenById.insert_or_assign(child->getId(), child);
    child->m_childIndex = static_cast<int32_t>(m_children.size());
    child->setParent(self());

    ensureLayout();
    {
        const UILayout::DeferScope defer(m_layout, g_ui.isBuildingWidgets());
        m_layout->addWidget(child);
    }

    if (m_htmlNode && child->m_htmlNode) {
        m_htmlNode->appendChild(child->m_htmlNode);
        refreshHtmlSize(false);
    }

    if (!child->isDestroyed())
        child->updateStatesUnderNewParent();

    if (child->hasProperty(FlagIdInParentFields) && fieldHolds(*this, child->getId()) == FieldHolds::Nothing)
        storeField(*this, child->getId(), child);

    if (oldLastChild) {
        oldLastChild->updateMiddleState();
        oldLastChild->updateLastState();
    }

    g_ui.onWidgetAppear(child);
}

void UIWidget::insertChild(int index, const UIWidgetPtr& child)
{
    // A destroyed child is taken here: the two differ on purpose.
    if (!acceptsChild(child, "insert", false))
        return;
    detachFromOtherParent(child);

    const int n = getChildCount();
    const int position = index >= 1 ? std::min(index - 1, n) : std::max(0, n + index);
    m_children.insert(m_children.begin() + position, child);
    m_childrenById.insert_or_assign(child->getId(), child);
    renumberChildren(static_cast<size_t>(position), m_children.size());
    child->setParent(self());

    ensureLayout();
    {
        const UILayout::DeferScope defer(m_layout, g_ui.isBuildingWidgets());
        m_layout->addWidget(child);
    }

    if (m_htmlNode && child->m_htmlNode) {
        m_htmlNode->insertChild(child->m_htmlNode, static_cast<size_t>(position));
        refreshHtmlSize(true);
    }

    if (!child->isDestroyed())
        child->updateStatesUnderNewParent();
    updateChildrenIndexStates();
    g_ui.onWidgetAppear(child);
}

void UIWidget::removeChild(const UIWidgetPtr& childRef)
{
    // The caller's reference may be a slot of the children list itself.
    const UIWidgetPtr child = childRef;
    const int position = child ? findChildPosition(child.get()) : -1;
    if (position < 0) {
        g_logger.traceError("attempt to remove an unknown child from a UIWidget");
        return;
    }

    const bool wasFocused = child == m_focusedChild;
    if (wasFocused)
        focusChild(nullptr, Fw::ActiveFocusReason);
    if (isChildLocked(child))
        unlockChild(child);

    m_children.erase(m_children.begin() + position);
    // Another child may have taken the id since; its entry stays.
    if (auto it = m_childrenById.find(child->getId()); it != m_childrenById.end() && it->second == child)
        m_childrenById.erase(it);
    renumberChildren(static_cast<size_t>(position), m_children.size());

    child->m_childIndex = -1;
    child->setParent(nullptr);

    if (m_layout)
        m_layout->removeWidget(child);

    if (m_htmlNode && child->m_htmlNode) {
        m_htmlNode->removeChild(child->m_htmlNode);
        refreshHtmlSize(true);
    }

    if (child->hasProperty(FlagIdInParentFields) && child->parentFieldHoldsSelf(*this, child->getId()))
        clearLuaField(*this, child->getId());

    if (!child->isDestroyed())
        child->updateStates();
    updateChildrenIndexStates();

    if (m_autoFocusPolicy != Fw::AutoFocusNone && wasFocused && !m_focusedChild)
        focusPreviousChild(Fw::ActiveFocusReason, true);

    g_ui.onWidgetDisappear(child);
}

void UIWidget::removeChildByIndex(uint32_t rawIndex)
{
    const int index = static_cast<int>(rawIndex);
    const int n = getChildCount();
    int position = -1;
    if (index >= 1 && index <= n)
        position = index - 1;
    else if (index <= 0 && n + index >= 0 && index != 0)
        position = n + index;
    if (position < 0)
        return;
    removeChild(m_children[static_cast<size_t>(position)]);
}

void UIWidget::setParent(const UIWidgetPtr& parent)
{
    if (parent == m_parent)
        return;
    if (parent && parent->isSelfOrAncestor(this)) {
        g_logger.traceWarning("attempt to set a widget's parent to itself or to one of its descendants");
        return;
    }

    const UIWidgetPtr self = this->self();
    if (m_parent && m_parent->hasChild(self)) {
        const UIWidgetPtr oldParent = m_parent;
        oldParent->removeChild(self);
    }
    linkParent(nullptr);

    if (parent) {
        linkParent(parent);
        if (!parent->hasChild(self))
            parent->addChild(self);
        // A refused add leaves the widget without a parent.
        if (!parent->hasChild(self))
            linkParent(nullptr);
    }
}

void UIWidget::moveChildToIndex(const UIWidgetPtr& childRef, int index)
{
    // The caller's reference may be a slot of the children list itself.
    const UIWidgetPtr child = childRef;
    if (isDestroyed() || !child || index == child->m_childIndex)
        return;
    if (index < 1 || index > getChildCount()) {
        g_logger.traceError("moving {} to index {} on {}", child->getId(), index, m_id);
        return;
    }
    const int oldPosition = findChildPosition(child.get());
    if (oldPosition < 0) {
        g_logger.traceError("cannot find child");
        return;
    }
    const int newPosition = index - 1;
    m_children.erase(m_children.begin() + oldPosition);
    m_children.insert(m_children.begin() + newPosition, child);

    if (m_htmlNode && child->m_htmlNode) {
        m_htmlNode->removeChild(child->m_htmlNode);
        m_htmlNode->insertChild(child->m_htmlNode, static_cast<size_t>(newPosition));
        refreshHtmlSize(true);
    }

    renumberChildren(static_cast<size_t>(std::min(oldPosition, newPosition)),
                     static_cast<size_t>(std::max(oldPosition, newPosition)) + 1);
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::lowerChild(const UIWidgetPtr& childRef)
{
    // The caller's reference may be a slot of the children list itself.
    const UIWidgetPtr child = childRef;
    if (isDestroyed() || !child || (!m_children.empty() && m_children.front() == child))
        return;
    const int position = findChildPosition(child.get());
    if (position < 0) {
        g_logger.traceError("cannot find child");
        return;
    }
    m_children.erase(m_children.begin() + position);
    m_children.push_front(child);

    if (m_htmlNode && child->m_htmlNode) {
        m_htmlNode->removeChild(child->m_htmlNode);
        m_htmlNode->prependChild(child->m_htmlNode);
        refreshHtmlSize(true);
    }

    renumberChildren(0, m_children.size());
    updateChildrenIndexStates();
}

void UIWidget::raiseChild(const UIWidgetPtr& childRef)
{
    // The caller's reference may be a slot of the children list itself.
    const UIWidgetPtr child = childRef;
    if (isDestroyed() || !child)
        return;
    const int position = findChildPosition(child.get());
    if (position < 0) {
        g_logger.traceError("cannot find child");
        return;
    }
    m_children.erase(m_children.begin() + position);
    m_children.push_back(child);

    if (m_htmlNode && child->m_htmlNode) {
        m_htmlNode->appendChild(child->m_htmlNode);
        refreshHtmlSize(true);
    }

    renumberChildren(static_cast<size_t>(position), m_children.size());
    updateChildrenIndexStates();
}

void UIWidget::onParent(void (UIWidget::*operation)(const UIWidgetPtr&))
{
    if (isDestroyed() || !m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    ((*parent).*operation)(self());
}

void UIWidget::lower()
{
    onParent(&UIWidget::lowerChild);
}

void UIWidget::raise()
{
    onParent(&UIWidget::raiseChild);
}

void UIWidget::enableOnly(const UIWidgetPtr& lock)
{
    // Without a lock every child is enabled again.
    for (const auto& widget : UIWidgetList(m_children)) {
        if (!lock || widget == lock)
            widget->setEnabled(true);
        else if (widget->isExplicitlyEnabled())
            widget->setEnabled(false);
    }
}

void UIWidget::lockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    if (isChildLocked(child))
        unlockChild(child);

    enableOnly(child);
    m_lockedChildren.push_front(child);

    if (child->isFocusable())
        focusChild(child, Fw::ActiveFocusReason);
}

void UIWidget::unlockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    auto it = std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child);
    if (it == m_lockedChildren.end())
        return;
    m_lockedChildren.erase(it);

    const UIWidgetPtr newLock = m_lockedChildren.empty() ? nullptr : m_lockedChildren.front();
    enableOnly(newLock);

    if (newLock && newLock->isFocusable())
        focusChild(newLock, Fw::ActiveFocusReason);
}

void UIWidget::lock()
{
    onParent(&UIWidget::lockChild);
}

void UIWidget::unlock()
{
    onParent(&UIWidget::unlockChild);
}

void UIWidget::reorderChildren(const std::vector<UIWidgetPtr>& children)
{
    // Only the current children, each once: anything else would break the
    // parent links and the child indexes.
    bool valid = children.size() == m_children.size();
    if (valid) {
        std::unordered_set<const UIWidget*> seen;
        for (const auto& child : children) {
            if (!child || child->m_parent.get() != this || !seen.insert(child.get()).second) {
                valid = false;
                break;
            }
        }
    }
    if (!valid) {
        g_logger.error("Invalid parameter for reorderChildren");
        return;
    }

    m_children.clear();
    const bool reorderNodes = m_htmlNode != nullptr;
    if (reorderNodes)
        m_htmlNode->clearChildren();
    for (const auto& child : children) {
        m_children.push_back(child);
        if (reorderNodes && child->m_htmlNode)
            m_htmlNode->appendChild(child->m_htmlNode);
    }
    renumberChildren(0, m_children.size());

    refreshHtmlSize(false);
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::destroyChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();

    m_focusedChild = nullptr;
    m_lockedChildren.clear();
    m_childrenById.clear();

    while (!m_children.empty()) {
        const UIWidgetPtr child = m_children.front();
        m_children.pop_front();
        child->setParent(nullptr);
        if (layout)
            layout->removeWidget(child);
        // Read before destroy releases the child's own fields.
        const bool inParentField = child->hasProperty(FlagIdInParentFields) && child->parentFieldHoldsSelf(*this, child->getId());
        child->destroy();
        child->m_childIndex = -1;
        if (inParentField)
            clearLuaField(*this, child->getId());
    }

    if (layout)
        layout->enableUpdates();
}

void UIWidget::removeChildren()
{
    const UILayoutPtr layout = m_layout;
    if (layout)
        layout->disableUpdates();

    m_focusedChild = nullptr;
    m_lockedChildren.clear();
    while (!m_children.empty())
        removeChild(m_children.front());

    if (layout)
        layout->enableUpdates();
}

void UIWidget::updateChildrenIndexStates()
{
    if (hasProperty(FlagChildIndexStatesPending) || isDestroyed())
        return;
    m_propertyFlags |= FlagChildIndexStatesPending;
    g_dispatcher.deferEvent([self = self()] {
        self->applyChildrenIndexStates();
        self->m_propertyFlags &= ~FlagChildIndexStatesPending;
    });
}
