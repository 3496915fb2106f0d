#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmlnode.h"
#include "script/luainterface.h"
#include "script/luaobjectfield.h"
#include "ui/manager/uimanager.h"
#include "ui/base/uitranslator.h"
#include "ui/widget/uiwidget.h"

#include <exception>

namespace {

// Whether every word of a "$" tag holds ("!" negates); unknown words are off.
bool stateStyleMatches(std::string_view tag, uint32_t states)
{
    tag.remove_prefix(1);
    while (!tag.empty()) {
        const size_t blank = tag.find(' ');
        std::string_view word = tag.substr(0, blank);
        tag = blank == std::string_view::npos ? std::string_view() : tag.substr(blank + 1);
        if (word.empty())
            continue;
        const bool negated = word.front() == '!';
        if (negated)
            word.remove_prefix(1);
        const Fw::WidgetState state = Fw::translateState(std::string(word));
        const bool on = state != Fw::InvalidState && (states & static_cast<uint32_t>(state)) != 0;
        if (on == negated)
            return false;
    }
    return true;
}

}

void UIWidget::applyStyle(const KVMLNodePtr& styleNode)
{
    if (isDestroyed() || !styleNode || !styleNode->hasChildren())
        return;
    m_propertyFlags |= FlagLoadingStyle;
    try {
        for (const auto& node : styleNode->children()) {
            if (!node->tag().starts_with('!'))
                continue;
            // Rewritten in place: a node applied again is not evaluated again.
            g_lua.evaluateExpression("tostring(" + node->rawValue() + ")", "@" + node->source() + ": [" + node->tag() + "]");
            const std::string value = g_lua.popString();
            node->setTag(node->tag().substr(1));
            node->setValue(value);
        }

        onStyleApply(styleNode->tag(), styleNode);
        callLuaField("onStyleApply", styleNode->tag(), styleNode);

        if (hasProperty(FlagFirstOnStyle)) {
            if (isFocusable() && isExplicitlyEnabled() && isExplicitlyVisible() && m_parent) {
                const Fw::AutoFocusPolicy policy = m_parent->getAutoFocusPolicy();
                if ((m_parent->m_focusedChild && policy == Fw::AutoFocusLast) ||
                    (!m_parent->m_focusedChild && (policy == Fw::AutoFocusFirst || policy == Fw::AutoFocusLast)))
                    focus();
            }
            m_propertyFlags &= ~FlagFirstOnStyle;
        }
    } catch (const std::exception& e) {
        g_logger.traceError("failed to apply style to widget '{}': {}", m_id, e.what());
    }
    m_propertyFlags &= ~FlagLoadingStyle;
}

void UIWidget::onStyleApply(const std::string&, const KVMLNodePtr& styleNode)
{
    if (isDestroyed())
        return;
    if (const auto idNode = styleNode->get("id"))
        setId(idNode->value<std::string>());
    parseBaseStyle(styleNode);
    parseImageStyle(styleNode);
    parseTextStyle(styleNode);
    parseCustomStyle(styleNode);
    repaint();
}

void UIWidget::setStyle(std::string_view styleName)
{
    const KVMLNodePtr styleNode = g_ui.getStyle(styleName);
    if (!styleNode) {
        g_logger.traceError("unable to retrieve style '{}': not a defined style", styleName);
        return;
    }
    const KVMLNodePtr copy = styleNode->clone();
    applyStyle(copy);
    m_style = copy;
    updateStyle();
}

void UIWidget::setStyleFromNode(const KVMLNodePtr& styleNode)
{
    applyStyle(styleNode);
    m_style = styleNode;
    updateStyle();
}

void UIWidget::mergeStyle(const KVMLNodePtr& styleNode)
{
    applyStyle(styleNode);
    if (!m_style) {
        // Nothing to merge into: the node's own copy becomes the style.
        m_style = styleNode->clone();
    } else {
        const std::string tag = m_style->tag();
        const std::string source = m_style->source();
        m_style->merge(styleNode);
        m_style->setTag(tag);
        m_style->setSource(source);
    }
    updateStyle();
}

void UIWidget::updateStyle()
{
    if (isDestroyed())
        return;
    if (hasProperty(FlagLoadingStyle) && !hasProperty(FlagStyleUpdatePending)) {
        m_propertyFlags |= FlagStyleUpdatePending;
        g_dispatcher.deferEvent([self = self()] {
            self->m_propertyFlags &= ~FlagStyleUpdatePending;
            self->updateStyle();
        });
        return;
    }
    if (!m_style)
        return;

    const KVMLNodePtr node = KVMLNode::create();
    if (m_stateStyle) {
        for (const auto& key : m_stateStyle->children()) {
            if (const auto base = m_style->get(key->tag()))
                node->addChild(base->clone());
        }
    }
    for (const auto& subStyle : m_style->children()) {
        if (subStyle->tag().starts_with('$') && stateStyleMatches(subStyle->tag(), m_states))
            node->merge(subStyle);
    }
    applyStyle(node);
    m_stateStyle = node;
}

void UIWidget::setOn(bool on)
{
    setState(Fw::OnState, on);
}

void UIWidget::setChecked(bool checked)
{
    if (setState(Fw::CheckedState, checked))
        callLuaField("onCheckChange", checked);
}

void UIWidget::setOverflow(std::string value)
{
    stdext::tolower(value);
    uint8_t type = OverflowVisible;
    bool clipping = false;
    if (value == "hidden") {
        type = OverflowHidden;
        clipping = true;
    } else if (value == "scroll") {
        type = OverflowScroll;
        clipping = true;
    } else if (value == "auto") {
        type = OverflowAuto;
    } else if (value == "clip") {
        type = OverflowClip;
        clipping = true;
    }
    setPropertyRaw(FlagClipping, clipping);
    setOverflowType(type);
}

void UIWidget::setOverflowType(uint8_t type)
{
    if (type == m_overflow)
        return;
    m_overflow = type;
    // The bar made once follows the overflow: hidden when it stops
    // scrolling, shown again when it scrolls again.
    if (m_verticalScrollBar && !m_verticalScrollBar->isDestroyed()) {
        m_verticalScrollBar->setVisible(type == OverflowScroll);
        return;
    }
    if (type != OverflowScroll || !m_parent)
        return;

    const UIWidgetPtr scrollBar = g_ui.createWidget("VerticalScrollBar", nullptr);
    if (!scrollBar)
        return;
    scrollBar->setDisplay(static_cast<DisplayType>(m_display));
    scrollBar->m_inHtmlFlow = false;
    const UIWidgetPtr parent = m_parent;
    parent->insertChild(m_childIndex + 1, scrollBar);
    m_verticalScrollBar = scrollBar;
    callLuaField("setVerticalScrollBar", scrollBar);
    scrollBar->addAnchor(Fw::AnchorTop, m_id, Fw::AnchorTop);
    scrollBar->addAnchor(Fw::AnchorRight, m_id, Fw::AnchorRight);
    scrollBar->addAnchor(Fw::AnchorBottom, m_id, Fw::AnchorBottom);
    scrollBar->callLuaField("setStep", 48);
    scrollBar->callLuaField("setPixelsScroll", true);
}
