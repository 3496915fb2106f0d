#include "ui/manager/uimanager.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/scheduledevent.h"
#include "app/core/stats.h"
#include "app/core/statsscope.h"
#include "app/platform/platformwindow.h"
#include "script/luainterface.h"
#include "script/modules/modulemanager.h"
#include "ui/base/csstypes.h"
#include "ui/base/uidrawhooks.h"
#include "ui/widget/uiwidget.h"
#include "ui/widget/uiwidgetinspector.h"

#include <algorithm>

UIManager g_ui;
UIDrawHooks g_uiDrawHooks;

namespace {

UIWidgetInspector s_inspector;

constexpr int StatsMain = 1;
constexpr int LeakCheckDelayMillis = 1000;

void eraseFirst(std::deque<UIWidgetPtr>& chain, const UIWidgetPtr& widget)
{
    if (const auto it = std::find(chain.begin(), chain.end(), widget); it != chain.end())
        chain.erase(it);
}

// Second pass of the leak check: owns the widgets it examines.
void reportLeaks(const std::deque<UIWidgetPtr>& widgets)
{
    g_lua.collectGarbage();
    for (const auto& widget : widgets) {
        const long refs = widget.use_count();
        if (refs > 1)
            g_logger.warning("Widget '{}' destroyed but still have {} reference(s) left", widget->getId(), refs - 1);
    }
}

}

void UIManager::init()
{
    m_rootWidget = std::make_shared<UIWidget>();
    m_rootWidget->setPositionType(PositionRelative);
    m_rootWidget->setId("root");
    m_mouseReceiver = m_rootWidget;
    m_keyboardReceiver = m_rootWidget;
    g_stats.setWidgetInspector(&s_inspector);
}

void UIManager::terminate()
{
    g_stats.setWidgetInspector(nullptr);
    if (m_rootWidget)
        m_rootWidget->destroy();
    m_mouseReceiver = nullptr;
    m_keyboardReceiver = nullptr;
    m_rootWidget = nullptr;
    m_draggingWidget = nullptr;
    m_hoveredWidget = nullptr;
    m_pressedWidget = nullptr;
    clearStyles();
    m_destroyedWidgets.clear();
    // A check still queued finds nothing to examine.
    m_checkEvent = nullptr;
    m_hoveredChain.clear();
    m_pressedChain.clear();
    m_hoveredText.clear();
    m_noticeObserver = nullptr;
    m_widgetConstructor = nullptr;
    m_mousePositionSource = nullptr;
    m_leakCheckQuery = nullptr;
}

void UIManager::render(DrawPoolType pool) const
{
    if (pool != DrawPoolForeground || !g_uiDrawHooks.preDraw)
        return;
    const Size viewport = g_uiDrawHooks.viewportSize ? g_uiDrawHooks.viewportSize() : Size();
    // Held here while the pool is built; the closure takes the raw pointer so
    // that it fits in std::function without a heap block every frame.
    const UIWidgetPtr root = m_rootWidget;
    UIWidget* const top = root.get();
    g_uiDrawHooks.preDraw(
        pool,
        [top, pool] {
            if (top && g_uiDrawHooks.drawWidget)
                g_uiDrawHooks.drawWidget(*top, top->getRect(), pool);
        },
        nullptr, Rect(0, 0, viewport.width, viewport.height), Rect(), Color(0, 0, 0, 0));
}

void UIManager::resize(const Size& size)
{
    if (!m_rootWidget)
        return;
    const Rect& rect = m_rootWidget->getRect();
    m_rootWidget->setRect(Rect(rect.x1, rect.y1, size.width, size.height));
}

void UIManager::onWidgetDestroy(const UIWidgetPtr& widget)
{
    std::string description = widget->getId();
    if (const UIWidgetPtr& parent = widget->getParent())
        description += " (" + parent->getId() + ")";
    StatsScope scope(StatsMain, "UIManager::onWidgetDestroy", description);

    if (m_keyboardReceiver == widget)
        m_keyboardReceiver = m_rootWidget;
    if (m_mouseReceiver == widget)
        m_mouseReceiver = m_rootWidget;
    if (m_hoveredWidget == widget) {
        updateHoveredWidget(false);
        updateHoveredText(false);
    }
    if (m_pressedWidget == widget) {
        // No click: the widget's script side is already gone.
        updatePressedWidget(nullptr, Point(), false);
    }
    if (m_draggingWidget == widget)
        updateDraggingWidget(nullptr, Point());
    if (widget->getHtmlNode()) {
        eraseFirst(m_pressedChain, widget);
        eraseFirst(m_hoveredChain, widget);
    }

    const bool liveReload = m_leakCheckQuery ? m_leakCheckQuery() : g_modules.isAutoReloadEnabled();
    if (liveReload && m_rootWidget && widget != m_rootWidget) {
        m_destroyedWidgets.push_back(widget);
        if (!m_checkEvent || m_checkEvent->isExecuted())
            scheduleLeakCheck();
    }
    notify(Notice::Destroy, widget);
}

void UIManager::scheduleLeakCheck()
{
    m_checkEvent = g_dispatcher.scheduleEvent(
        [this] {
            g_lua.collectGarbage();
            auto widgets = std::make_shared<std::deque<UIWidgetPtr>>(std::move(m_destroyedWidgets));
            m_destroyedWidgets.clear();
            g_dispatcher.scheduleEvent([widgets] { reportLeaks(*widgets); }, 1);
        },
        LeakCheckDelayMillis);
}

void UIManager::notify(Notice notice, const UIWidgetPtr& widget)
{
    if (m_noticeObserver)
        m_noticeObserver(notice, widget);
}

Point UIManager::mousePosition() const
{
    return m_mousePositionSource ? m_mousePositionSource() : g_window.getMousePosition();
}
