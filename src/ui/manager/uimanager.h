#pragma once

#include "app/core/applicationdrawevents.h"
#include "app/platform/inputevent.h"
#include "app/util/point.h"
#include "app/util/size.h"
#include "resources/kvml/declarations.h"
#include "ui/base/declarations.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ScheduledEvent;

// Style lookups by string_view without building a std::string.
struct StyleNameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
struct StyleNameEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// The root of the widget tree, the style registry, KVUI loading and the
// routing of window input to the widgets.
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
    // Makes the widget object of a class; empty when it cannot.
    using WidgetConstructor = std::function<UIWidgetPtr(const std::string& className)>;

    void init();
    void terminate();
    void render(DrawPoolType pool) const;
    void resize(const Size& size);

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }
    const UIWidgetPtr& getHoveredWidget() const { return m_hoveredWidget; }
    const UIWidgetPtr& getPressedWidget() const { return m_pressedWidget; }
    const UIWidgetPtr& getDraggingWidget() const { return m_draggingWidget; }
    const UIWidgetPtr& getMouseReceiver() const { return m_mouseReceiver; }
    const UIWidgetPtr& getKeyboardReceiver() const { return m_keyboardReceiver; }
    const std::deque<UIWidgetPtr>& getHoveredChain() const { return m_hoveredChain; }
    const std::deque<UIWidgetPtr>& getPressedChain() const { return m_pressedChain; }
    const std::string& getHoveredText() const { return m_hoveredText; }
    void setHoveredWidget(const UIWidgetPtr& widget) { m_hoveredWidget = widget; }
    void setMouseReceiver(const UIWidgetPtr& widget) { m_mouseReceiver = widget; }
    void setKeyboardReceiver(const UIWidgetPtr& widget) { m_keyboardReceiver = widget; }
    bool isMouseGrabbed() const { return m_mouseReceiver != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardReceiver != m_rootWidget; }
    void setDebugBoxesDrawing(bool enabled) { m_drawDebugBoxes = enabled; }
    bool isDrawingDebugBoxes() const { return m_drawDebugBoxes; }

    // Styles.
    KVMLNodePtr getStyle(std::string_view name);
    std::string getStyleName(std::string_view name);
    std::string getStyleClass(std::string_view name);
    bool importStyle(const std::string& file, bool checkDeviceStyles = true);
    void importStyleNode(const KVMLNodePtr& declaration);
    void clearStyles();
    void adoptDocumentVariables(const KVMLDocumentPtr& doc);
    void resolveStyleVariables(const KVMLNodePtr& node) const;
    const KVMLVariableMap& getGlobalVariables() const { return m_globalVariables; }

    // KVUI files and widgets.
    UIWidgetPtr loadUI(const std::string& file, const UIWidgetPtr& parent);
    UIWidgetPtr loadUIFromString(const std::string& text, const UIWidgetPtr& parent);
    UIWidgetPtr displayUI(const std::string& file) { return loadUI(file, m_rootWidget); }
    UIWidgetPtr createWidgetFromKVML(const KVMLNodePtr& widgetNode, const UIWidgetPtr& parent);
    // True while a widget tree is being built from KVUI: layouts then wait
    // for one deferred pass.
    bool isBuildingWidgets() const { return m_buildingWidgets > 0; }
    UIWidgetPtr createWidget(std::string_view styleName, const UIWidgetPtr& parent);
    KVMLNodePtr loadDeviceVariant(const std::string& file);
    KVMLNodePtr loadOsVariant(const std::string& file);
    static KVMLNodePtr findMainWidgetNode(const KVMLDocumentPtr& doc);
    void importDocumentStyles(const KVMLDocumentPtr& doc);
    // Empty restores the script "create" of the class.
    void setWidgetConstructor(WidgetConstructor constructor) { m_widgetConstructor = std::move(constructor); }

    // Input.
    void inputEvent(const InputEvent& event);
    void updatePressedWidget(const UIWidgetPtr& newPressed, const Point& clickedPos, bool fireClicks);
    void updatePressedChain(std::deque<UIWidgetPtr> chain, const Point& clickedPos, bool fireClicks);
    bool updateDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& clickedPos);
    void updateHoveredWidget(bool now = false);
    void updateHoveredText(bool now = false);
    void onWidgetAppear(const UIWidgetPtr& widget);
    void onWidgetDisappear(const UIWidgetPtr& widget);
    void onWidgetDestroy(const UIWidgetPtr& widget);

    // Whether destroyed widgets are checked for leaks; module live reload unless replaced.
    void setLeakCheckQuery(std::function<bool()> query) { m_leakCheckQuery = std::move(query); }
    // Where the pointer is; the window's position unless replaced.
    void setMousePositionSource(std::function<Point()> source) { m_mousePositionSource = std::move(source); }
    // Test seams of the widget harness.
    void setNoticeObserver(NoticeObserver observer) { m_noticeObserver = std::move(observer); }
    int getHoverUpdateRequests() const { return m_hoverUpdateRequests; }

private:
    Point mousePosition() const;
    void runHoverUpdate();
    void runHoveredTextUpdate();
    void updateHoveredChain(std::vector<UIWidgetPtr>& newChain);
    void clearHoveredChain();
    void requestDeferredHoverUpdates(const UIWidgetPtr& widget);
    void collectMouseTargets(const UIWidgetPtr& receiver, const Point& mousePos, std::vector<UIWidgetPtr>& list);
    void mousePress(const InputEvent& event);
    void mouseRelease(const InputEvent& event);
    void mouseMove(const InputEvent& event);
    void mouseWheel(const InputEvent& event);
    UIWidgetPtr constructWidget(const std::string& className);
    // `level` counts the new widget and every widget above it; a node that
    // the caller owns is merged without copying its subtree.
    UIWidgetPtr buildWidget(const KVMLNodePtr& widgetNode, const UIWidgetPtr& parent, bool ownsNode, size_t level);
    void setUpBuiltWidget(const UIWidgetPtr& widget, const KVMLNodePtr& node, size_t level);
    KVMLDocumentPtr parseDocument(const std::string& file);
    KVMLNodePtr loadVariant(const std::string& file, const std::string& shortName, std::string_view kind);
    void registerStyle(const std::string& name, const KVMLNodePtr& style);
    void scheduleLeakCheck();
    void notify(Notice notice, const UIWidgetPtr& widget);

    UIWidgetPtr m_rootWidget;
    UIWidgetPtr m_mouseReceiver;
    UIWidgetPtr m_keyboardReceiver;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    std::deque<UIWidgetPtr> m_hoveredChain;
    std::deque<UIWidgetPtr> m_pressedChain;
    bool m_hoverUpdateScheduled{ false };
    bool m_drawDebugBoxes{ false };
    bool m_hoverTextUpdateScheduled{ false };
    boost::unordered_flat_map<std::string, KVMLNodePtr, StyleNameHash, StyleNameEqual> m_styles;
    KVMLVariableMap m_globalVariables;
    std::string m_hoveredText;
    std::deque<UIWidgetPtr> m_destroyedWidgets;
    std::shared_ptr<ScheduledEvent> m_checkEvent;

    // Reused by every mouse event so that routing allocates nothing.
    std::vector<UIWidgetPtr> m_underPointer;
    std::vector<UIWidgetPtr> m_chainScratch;
    WidgetConstructor m_widgetConstructor;
    uint32_t m_buildingWidgets{ 0 };
    std::function<Point()> m_mousePositionSource;
    std::function<bool()> m_leakCheckQuery;
    NoticeObserver m_noticeObserver;
    int m_hoverUpdateRequests{ 0 };
};

// Names of the device and system variants of a style file ("dir/short.stem")
// and of a KVUI file ("file-without-extension.short").
std::string variantStylePath(std::string_view file, std::string_view shortName);
std::string variantUiPath(std::string_view file, std::string_view shortName);

extern UIManager g_ui;
