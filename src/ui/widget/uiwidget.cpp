#include "ui/widget/uiwidget.h"

#include "app/core/logger.h"
#include "app/core/stats.h"
#include "graphics/painter/coordsbuffer.h"
#include "script/luainterface.h"
#include "script/luaobjectfield.h"
#include "ui/html/htmlnode.h"
#include "ui/layout/uilayout.h"
#include "ui/manager/uimanager.h"

#include <atomic>

namespace {

std::atomic<uint32_t> s_widgetIdCounter{ 0 };

bool isLibrarySource(std::string_view source)
{
    for (std::string_view library : { "corelib", "gamelib", "game_bot/functions/ui", "[C]" }) {
        if (source.find(library) != std::string_view::npos)
            return true;
    }
    return false;
}

// The nearest calling script frame outside the script libraries.
std::string creatorSource()
{
    if (!g_lua.getCurrentState())
        return {};
    std::string source = g_lua.getSource(2);
    if (source.size() < 4)
        return {};
    for (int level = 3; level <= 7 && isLibrarySource(source); ++level) {
        std::string outer = g_lua.getSource(level);
        if (outer.size() < 4)
            break;
        source = std::move(outer);
    }
    return source;
}

}

UIWidget::UIWidget()
{
    m_source = creatorSource();
    m_propertyFlags = FlagExplicitlyEnabled | FlagExplicitlyVisible | FlagFocusable | FlagFirstOnStyle;
    m_top.unit = m_right.unit = m_bottom.unit = m_left.unit = SizeLength::Auto;
    m_clickTimer.stop();
    initBaseStyle();
    initText();
    g_stats.addWidget(this);
}

UIWidget::~UIWidget()
{
    g_stats.removeWidget(this);
}

void UIWidget::initBaseStyle()
{
    m_borderColorTop = m_borderColorRight = m_borderColorBottom = m_borderColorLeft = Color::black;
    m_id = "widget" + std::to_string(s_widgetIdCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

void UIWidget::initText()
{
    m_font = defaultWidgetFont();
    m_ttfFontFile.clear();
    m_ttfFontName.clear();
    m_ttfFontSize = 0;
    m_textAlign = Fw::AlignCenter;
    m_textOverflowLength = 0;
    m_textOverflowCharacter = "...";
    m_coloredTextDefaultColor = m_color;
    m_textCoordsBuffer = std::make_shared<CoordsBuffer>();
    m_textUnderlineCoordsBuffer = std::make_shared<CoordsBuffer>();
}

void UIWidget::destroy()
{
    if (isDestroyed())
        g_logger.warning("Attempt to destroy widget '{}' ({}) two times", m_id, m_source);

    const UIWidgetPtr self = this->self();
    m_propertyFlags |= FlagDestroyed;
    if (m_parent) {
        const UIWidgetPtr parent = m_parent;
        parent->removeChild(self);
    }
    internalDestroy();
}

void UIWidget::internalDestroy()
{
    m_propertyFlags |= FlagDestroyed;
    m_propertyFlags &= ~(FlagExplicitlyVisible | FlagExplicitlyEnabled);
    m_focusedChild = nullptr;
    m_verticalScrollBar = nullptr;
    if (m_layout) {
        m_layout->setParent(nullptr);
        m_layout = nullptr;
    }
    m_parent = nullptr;
    m_depth = 1;
    m_lockedChildren.clear();
    m_childrenById.clear();
    for (const auto& child : m_children)
        child->internalDestroy();
    m_children.clear();

    // A callback may drop the last other owner of this widget.
    const UIWidgetPtr self = this->self();
    auto callbacks = std::move(m_onDestroyCallbacks);
    m_onDestroyCallbacks.clear();
    for (auto& [name, callback] : callbacks)
        callback();

    callLuaField("onDestroy");
    releaseLuaFieldsTable();
    g_ui.onWidgetDestroy(self);

    if (m_htmlNode) {
        m_htmlNode->detach();
        m_htmlNode = nullptr;
    }
}

void UIWidget::addOnDestroyCallback(const std::string& name, std::function<void()> callback)
{
    m_onDestroyCallbacks.try_emplace(name, std::move(callback));
}

void UIWidget::removeOnDestroyCallback(const std::string& name)
{
    if (isDestroyed())
        return;
    m_onDestroyCallbacks.erase(name);
}
