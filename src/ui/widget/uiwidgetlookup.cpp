#include "app/core/logger.h"
#include "script/luainterface.h"
#include "script/luaobjectfield.h"
#include "ui/html/htmlmanager.h"
#include "ui/html/htmlnode.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"
#include "resources/kvml/kvmlnode.h"

namespace {

// Plain, not atomic: HTML widgets are built on the script thread only.
uint32_t s_htmlIdCounter = 0;

}

void UIWidget::setId(std::string_view id)
{
    if (id == m_id)
        return;
    m_propertyFlags |= FlagIdInParentFields;

    if (m_parent && g_lua.getCurrentState()) {
        UIWidget& parent = *m_parent;
        // Only fields that hold this widget are its own: a handler or another
        // child under the same name stays.
        if (parentFieldHoldsSelf(parent, m_id))
            clearLuaField(parent, m_id);
        getLuaField(parent, id);
        const LuaObjectPtr held = g_lua.toObject(-1);
        const bool free = g_lua.isNil() || (held && dynamic_cast<UIWidget*>(held.get()));
        g_lua.pop();
        if (free) {
            g_lua.pushObject(self());
            luaSetField(parent, id);
        }
    }
    if (m_parent) {
        auto& byId = m_parent->m_childrenById;
        if (auto it = byId.find(m_id); it != byId.end() && it->second.get() == this)
            byId.erase(it);
        byId.insert_or_assign(std::string(id), self());
    }

    m_id = id;
    callLuaField("onIdChange", m_id);
}

void UIWidget::assignHtmlId()
{
    if (!m_htmlNode)
        return;
    m_htmlId = "html_" + std::to_string(++s_htmlIdCounter);

    const std::string attribute = m_htmlNode->getAttr("id");
    if (attribute.empty())
        return;
    if (!m_parent || !m_parent->m_htmlNode) {
        setId(attribute);
        return;
    }
    const auto& idIndex = m_parent->m_htmlNode->getRoot()->idIndex;
    const auto it = idIndex.find(attribute);
    const HtmlNodePtr registered = it == idIndex.end() ? nullptr : it->second.lock();
    if (!registered || registered == m_htmlNode) {
        setId(attribute);
        return;
    }
    setId(m_htmlId);
    if (const auto document = g_html.findDocument(static_cast<uint32_t>(m_htmlDocumentId))) {
        g_logger.warning("[" + document->moduleName + "] Duplicate id '" + attribute + "' detected. Widget id reassigned to '" +
                         m_htmlId + "'.");
    }
}

UIWidgetPtr UIWidget::getChildById(std::string_view id) const
{
    auto it = m_childrenById.find(std::string(id));
    return it == m_childrenById.end() ? nullptr : it->second;
}

UIWidgetPtr UIWidget::getChildAfter(const UIWidgetPtr& relativeChild) const
{
    if (!relativeChild)
        return nullptr;
    const int index = relativeChild->m_childIndex;
    if (index < 1 || index >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

UIWidgetPtr UIWidget::getChildBefore(const UIWidgetPtr& relativeChild) const
{
    if (!relativeChild)
        return nullptr;
    const int index = relativeChild->m_childIndex;
    if (index <= 1 || index - 2 >= getChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index - 2)];
}

UIWidgetPtr UIWidget::getChildByIndex(int index) const
{
    const int n = getChildCount();
    if (index >= 1 && index <= n)
        return m_children[static_cast<size_t>(index - 1)];
    if (index < 0 && index >= -n)
        return m_children[static_cast<size_t>(n + index)];
    return nullptr;
}

bool UIWidget::clipsChildren() const
{
    return isClipping() || (m_htmlNode && (m_overflow == OverflowScroll || m_overflow == OverflowClip));
}

Rect UIWidget::paddingRect() const
{
    return Rect::fromCorners(m_rect.x1 + m_padding.left, m_rect.y1 + m_padding.top, m_rect.x2 - m_padding.right,
                             m_rect.y2 - m_padding.bottom);
}

Rect UIWidget::marginRect() const
{
    return Rect::fromCorners(m_rect.x1 - m_margin.left, m_rect.y1 - m_margin.top, m_rect.x2 + m_margin.right,
                             m_rect.y2 + m_margin.bottom);
}

UIWidgetPtr UIWidget::getChildByPos(const Point& position) const
{
    if (!paddingRect().contains(position))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->isExplicitlyVisible() && (*it)->m_rect.contains(position))
            return *it;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByState(Fw::WidgetState state) const
{
    if (state == Fw::InvalidState)
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->hasState(state))
            return *it;
    }
    return nullptr;
}

std::string UIWidget::getStyleName() const
{
    return m_style ? m_style->tag() : std::string();
}

UIWidgetPtr UIWidget::getChildByStyleName(std::string_view styleName) const
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->getStyleName() == styleName)
            return *it;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::getRootParent()
{
    UIWidget* widget = this;
    while (widget->m_parent)
        widget = widget->m_parent.get();
    return widget->self();
}

UIWidgetPtr UIWidget::backwardsGetWidgetById(std::string_view id) const
{
    for (const UIWidget* widget = this; widget; widget = widget->m_parent.get()) {
        if (UIWidgetPtr found = widget->getChildById(id))
            return found;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildById(std::string_view id) const
{
    if (UIWidgetPtr found = getChildById(id))
        return found;
    for (const auto& child : m_children) {
        if (UIWidgetPtr found = child->recursiveGetChildById(id))
            return found;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByPos(const Point& position, bool wantsPhantom) const
{
    if (clipsChildren() && !paddingRect().contains(position))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        // Leaves away from the point are the common case: their rectangle is
        // read before their flags, which sit on another cache line.
        if (child->m_children.empty()) {
            if (child->m_rect.contains(position) && child->isExplicitlyVisible() && (wantsPhantom || !child->isPhantom()))
                return child;
            continue;
        }
        if (!child->isExplicitlyVisible())
            continue;
        if (UIWidgetPtr found = child->recursiveGetChildByPos(position, wantsPhantom))
            return found;
        if (child->m_rect.contains(position) && (wantsPhantom || !child->isPhantom()))
            return child;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByState(Fw::WidgetState state, bool wantsPhantom) const
{
    if (state == Fw::InvalidState)
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->hasState(state))
            continue;
        if (UIWidgetPtr found = child->recursiveGetChildByState(state, wantsPhantom))
            return found;
        if (wantsPhantom || !child->isPhantom())
            return child;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::getHoveredChild() const
{
    const UIWidgetPtr& hovered = g_ui.getHoveredWidget();
    return hovered ? getChildById(hovered->getId()) : nullptr;
}

UIWidgetList UIWidget::recursiveGetChildren() const
{
    UIWidgetList out;
    for (const auto& child : m_children) {
        const UIWidgetList below = child->recursiveGetChildren();
        out.insert(out.end(), below.begin(), below.end());
        out.push_back(child);
    }
    return out;
}

void UIWidget::collectChildrenByPos(const Point& position, bool byMargin, UIWidgetList& out) const
{
    if (clipsChildren() && !paddingRect().contains(position))
        return;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible())
            continue;
        child->collectChildrenByPos(position, byMargin, out);
        if ((byMargin ? child->marginRect() : child->m_rect).contains(position))
            out.push_back(child);
    }
}

UIWidgetList UIWidget::recursiveGetChildrenByPos(const Point& position) const
{
    UIWidgetList out;
    collectChildrenByPos(position, false, out);
    return out;
}

UIWidgetList UIWidget::recursiveGetChildrenByMarginPos(const Point& position) const
{
    UIWidgetList out;
    collectChildrenByPos(position, true, out);
    return out;
}

UIWidgetList UIWidget::recursiveGetChildrenByState(Fw::WidgetState state) const
{
    UIWidgetList out;
    if (state == Fw::InvalidState)
        return out;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->hasState(state))
            continue;
        const UIWidgetList below = child->recursiveGetChildrenByState(state);
        out.insert(out.end(), below.begin(), below.end());
        out.push_back(child);
    }
    return out;
}

UIWidgetList UIWidget::recursiveGetChildrenByStyleName(std::string_view styleName) const
{
    UIWidgetList out;
    for (const auto& child : m_children) {
        if (child->getStyleName() == styleName)
            out.push_back(child);
        const UIWidgetList below = child->recursiveGetChildrenByStyleName(styleName);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}
