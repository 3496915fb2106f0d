#pragma once

#include "script/luatest.h"

#include "app/core/eventdispatcher.h"
#include "app/platform/platform.h"
#include "resources/resourcemanager.h"
#include "script/api/framework/conversionapi.h"
#include "script/api/framework/moduleapi.h"
#include "script/api/ui/uiapi.h"
#include "script/api/ui/uimanagerapi.h"
#include "ui/html/htmlnode.h"
#include "ui/html/htmlmanager.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

// An element of no document yet, with the id attribute when one is given.
inline HtmlNodePtr makeHtmlNode(const std::string& id, const std::string& tag = "div")
{
    auto node = std::make_shared<HtmlNode>();
    node->tag = tag;
    if (!id.empty())
        node->setAttr("id", id);
    return node;
}

// Links a widget and its node both ways, as the HTML manager does.
inline void bindHtmlNode(const UIWidgetPtr& widget, const HtmlNodePtr& node)
{
    widget->setHtmlNode(node);
    node->widget = widget;
}

// Widgets on a real script state with the engine's classes registered, over
// a fresh temporary folder that the virtual file system searches, with the
// UI manager's root and the script dispatcher running.
class WidgetTest : public LuaTest
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-widgets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        g_resources.init("test");
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string(), true));

        // Once per process: a shut-down dispatcher stays off.
        g_dispatcher.init();
        LuaTest::SetUp();
        script::registerConversionApi();
        script::registerModuleApi();
        script::registerUiApi();
        script::registerUiManagerApi();
        g_ui.init();
        g_ui.setNoticeObserver([this](UIManager::Notice notice, const UIWidgetPtr& widget) {
            notices.push_back({ notice, widget.get() });
        });
    }

    void TearDown() override
    {
        // Trees hold themselves until destroyed.
        for (const auto& made : s_made) {
            if (const auto widget = made.lock(); widget && !widget->isDestroyed())
                widget->destroy();
        }
        s_made.clear();
        settle();
        g_ui.terminate();
        settle();
        g_platform.setDevice({});
        LuaTest::TearDown();
        g_resources.terminate();
        std::filesystem::remove_all(m_root);
    }

    // Runs the script dispatcher until the work widgets postponed is done.
    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass)
            g_dispatcher.poll();
    }

    // The seam for layout tests: a widget made without any script.
    static UIWidgetPtr makeWidget(const std::string& id = {}, const Rect& rect = {})
    {
        auto widget = std::make_shared<UIWidget>();
        s_made.push_back(widget);
        if (!id.empty())
            widget->setId(id);
        widget->setRect(rect);
        return widget;
    }

    // Widgets of other classes, or made by scripts, destroyed at the end too.
    template<typename T>
    static std::shared_ptr<T> track(std::shared_ptr<T> widget)
    {
        s_made.push_back(widget);
        return widget;
    }

    static UIWidgetPtr makeChild(const UIWidgetPtr& parent, const std::string& id = {}, const Rect& rect = {})
    {
        auto widget = makeWidget(id, rect);
        parent->addChild(widget);
        return widget;
    }

    // A file below the mounted folder, by its virtual path.
    void writeFile(const std::string& virtualPath, const std::string& content)
    {
        const auto path = m_root / virtualPath.substr(virtualPath.starts_with('/') ? 1 : 0);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    // Makes the widget a script global under the name.
    static void setGlobal(const std::string& name, const UIWidgetPtr& widget)
    {
        g_lua.pushObject(widget);
        g_lua.setGlobal(name);
    }

    static std::string ids(const UIWidgetList& widgets)
    {
        std::string out;
        for (const auto& widget : widgets)
            out += (out.empty() ? "" : " ") + (widget ? widget->getId() : std::string("nil"));
        return out;
    }

    static bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

    struct Notice
    {
        UIManager::Notice kind;
        const UIWidget* widget;
    };
    std::vector<Notice> notices;

private:
    static inline std::vector<std::weak_ptr<UIWidget>> s_made;
    std::filesystem::path m_root;
};

// The same with widgets bound to HTML nodes of a page that "game_shop"
// loaded; the page itself makes no widget.
class HtmlWidgetTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        writeFile("/modules/game_shop/shop.html", "<!-- shop -->");
        documentId = g_html.load("game_shop", "shop.html", nullptr);
        ASSERT_NE(documentId, 0u);
    }
    void TearDown() override
    {
        g_html.destroy(documentId);
        WidgetTest::TearDown();
    }

    // A widget of the page whose node has the id attribute nodeId.
    UIWidgetPtr makeHtmlWidget(const std::string& nodeId, const std::string& id = {}, const Rect& rect = {})
    {
        auto widget = makeWidget(id, rect);
        bindHtmlNode(widget, makeHtmlNode(nodeId));
        widget->setHtmlDocumentId(static_cast<int>(documentId));
        return widget;
    }

    uint32_t documentId{ 0 };
};
