#include "ui/uimanager.h"

#include "app/core/stats.h"
#include "ui/uiwidget.h"
#include "ui/uiwidgetinspector.h"

UIManager g_ui;

namespace {
UIWidgetInspector s_inspector;
}

void UIManager::init()
{
    m_rootWidget = std::make_shared<UIWidget>();
    m_rootWidget->setId("root");
    m_mouseReceiver = m_rootWidget;
    m_keyboardReceiver = m_rootWidget;
    g_stats.setWidgetInspector(&s_inspector);
}

void UIManager::terminate()
{
    g_stats.setWidgetInspector(nullptr);
    m_hoveredWidget = nullptr;
    m_pressedWidget = nullptr;
    m_draggingWidget = nullptr;
    m_mouseReceiver = nullptr;
    m_keyboardReceiver = nullptr;
    if (m_rootWidget) {
        m_rootWidget->destroy();
        m_rootWidget = nullptr;
    }
    m_noticeObserver = nullptr;
    m_styles.clear();
}

void UIManager::defineStyle(const std::string& name, const KVMLNodePtr& styleNode)
{
    m_styles[name] = styleNode;
}

KVMLNodePtr UIManager::getStyle(std::string_view name) const
{
    auto it = m_styles.find(name);
    return it == m_styles.end() ? nullptr : it->second;
}

UIWidgetPtr UIManager::createWidget(std::string_view styleName, const UIWidgetPtr& parent)
{
    // Placed first: the style's anchors need the parent.
    auto widget = std::make_shared<UIWidget>();
    if (parent)
        parent->addChild(widget);
    if (getStyle(styleName))
        widget->setStyle(styleName);
    return widget;
}

void UIManager::updateHoveredWidget(bool)
{
    ++m_hoverUpdateRequests;
}

void UIManager::onWidgetAppear(const UIWidgetPtr& widget)
{
    notify(Notice::Appear, widget);
}

void UIManager::onWidgetDisappear(const UIWidgetPtr& widget)
{
    notify(Notice::Disappear, widget);
}

void UIManager::onWidgetDestroy(const UIWidgetPtr& widget)
{
    // A destroyed widget keeps no input role.
    for (UIWidgetPtr* held : { &m_hoveredWidget, &m_pressedWidget, &m_draggingWidget }) {
        if (*held == widget)
            *held = nullptr;
    }
    if (widget != m_rootWidget) {
        if (m_mouseReceiver == widget)
            m_mouseReceiver = m_rootWidget;
        if (m_keyboardReceiver == widget)
            m_keyboardReceiver = m_rootWidget;
    }
    notify(Notice::Destroy, widget);
}

void UIManager::notify(Notice notice, const UIWidgetPtr& widget)
{
    if (m_noticeObserver)
        m_noticeObserver(notice, widget);
}
