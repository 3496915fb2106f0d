#pragma once

#include "resources/kvml/declarations.h"
#include "ui/declarations.h"

#include <map>
#include <string>
#include <string_view>

#include <functional>

// The root of the widget tree and the widgets that input is routed to.
// Input routing and widget creation come with the full manager.
class UIManager
{
public:
    enum class Notice
    {
        Appear,
        Disappear,
        Destroy
    };
    using NoticeObserver = std::function<void(Notice, const UIWidgetPtr&)>;

    // Makes the root widget and reports live widgets to g_stats.
    void init();
    void terminate();

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }
    const UIWidgetPtr& getHoveredWidget() const { return m_hoveredWidget; }
    const UIWidgetPtr& getPressedWidget() const { return m_pressedWidget; }
    const UIWidgetPtr& getDraggingWidget() const { return m_draggingWidget; }
    const UIWidgetPtr& getMouseReceiver() const { return m_mouseReceiver; }
    const UIWidgetPtr& getKeyboardReceiver() const { return m_keyboardReceiver; }
    void setHoveredWidget(const UIWidgetPtr& widget) { m_hoveredWidget = widget; }
    void setPressedWidget(const UIWidgetPtr& widget) { m_pressedWidget = widget; }
    void setDraggingWidget(const UIWidgetPtr& widget) { m_draggingWidget = widget; }
    void setMouseReceiver(const UIWidgetPtr& widget) { m_mouseReceiver = widget; }
    void setKeyboardReceiver(const UIWidgetPtr& widget) { m_keyboardReceiver = widget; }
    bool isMouseGrabbed() const { return m_mouseReceiver != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardReceiver != m_rootWidget; }

    // Recomputes the hovered widget at once or on the next dispatcher turn;
    // until input routing lands this only counts the requests.
    void updateHoveredWidget(bool now = false);
    int getHoverUpdateRequests() const { return m_hoverUpdateRequests; }

    // Style sheets and widget classes come with the full manager: until then
    // styles are defined one by one and every widget is a plain UIWidget.
    void defineStyle(const std::string& name, const KVMLNodePtr& styleNode);
    KVMLNodePtr getStyle(std::string_view name) const;
    UIWidgetPtr createWidget(std::string_view styleName, const UIWidgetPtr& parent);

    void onWidgetAppear(const UIWidgetPtr& widget);
    void onWidgetDisappear(const UIWidgetPtr& widget);
    void onWidgetDestroy(const UIWidgetPtr& widget);
    void setNoticeObserver(NoticeObserver observer) { m_noticeObserver = std::move(observer); }

private:
    void notify(Notice notice, const UIWidgetPtr& widget);

    UIWidgetPtr m_rootWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_mouseReceiver;
    UIWidgetPtr m_keyboardReceiver;
    NoticeObserver m_noticeObserver;
    int m_hoverUpdateRequests{ 0 };
    std::map<std::string, KVMLNodePtr, std::less<>> m_styles;
};

extern UIManager g_ui;
