#include "ui/manager/uimanager.h"

#include "app/core/logger.h"
#include "app/core/statsscope.h"
#include "app/platform/platform.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/resourcemanager.h"
#include "app/stdext/thread.h"
#include "script/luainterface.h"
#include "script/luaobjectfield.h"
#include "script/luavaluecasts.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace {

constexpr int ScriptCallStats = 4;
// Nested builds of every road (a style that holds a widget of itself would
// otherwise nest without end).
size_t g_widgetDepth = 0;

struct WidgetDepth
{
    WidgetDepth() { ++g_widgetDepth; }
    ~WidgetDepth() { --g_widgetDepth; }
    WidgetDepth(const WidgetDepth&) = delete;
    WidgetDepth& operator=(const WidgetDepth&) = delete;
};
constexpr std::string_view MultipleMainWidgets = "cannot have multiple main widgets in kvui files";

std::string tooDeep(const KVMLNode& node)
{
    return stdext::format("'{}' ({}) nests widgets deeper than {} levels", node.tag(), node.source(), MaxWidgetDepth);
}

// Levels of widget declarations (children written without a colon) in the
// node's subtree, the node itself included; counted up to `limit` + 1.
size_t declarationLevels(const KVMLNode& node, size_t limit)
{
    size_t deepest = 0;
    std::vector<std::pair<const KVMLNode*, size_t>> pending{ { &node, 1 } };
    while (!pending.empty() && deepest <= limit) {
        const auto [current, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const auto& child : current->allChildren()) {
            if (!child->isUnique() && !child->isNull())
                pending.emplace_back(child.get(), level + 1);
        }
    }
    return deepest;
}

bool isMainWidgetTag(const std::string& tag)
{
    return tag.empty() || (!tag.starts_with('&') && tag.find('<') == std::string::npos);
}

// Styles first, then the one main widget node, if any.
KVMLNodePtr importAndFindMain(UIManager& manager, const KVMLDocumentPtr& doc)
{
    KVMLNodePtr main;
    for (const auto& node : doc->children()) {
        const std::string& tag = node->tag();
        if (tag.starts_with('&'))
            continue;
        if (tag.find('<') != std::string::npos) {
            manager.importStyleNode(node);
        } else {
            if (main)
                throw stdext::exception(MultipleMainWidgets);
            main = node;
        }
    }
    manager.adoptDocumentVariables(doc);
    return main;
}

}

std::string variantUiPath(std::string_view file, std::string_view shortName)
{
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    std::string path(dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)
                         ? file.substr(0, dot)
                         : file);
    path.append(".").append(shortName);
    return path;
}

KVMLDocumentPtr UIManager::parseDocument(const std::string& file)
{
    return KVMLDocument::parse(g_resources.guessFilePath(file, "kvui"), m_globalVariables);
}

UIWidgetPtr UIManager::loadUI(const std::string& file, const UIWidgetPtr& parent)
{
    try {
        KVMLNodePtr main = importAndFindMain(*this, parseDocument(file));

        try {
            if (KVMLNodePtr variant = loadDeviceVariant(file))
                main = std::move(variant);
        } catch (const std::exception& e) {
            g_logger.fine(stdext::format("No device ui found for '{}', reason: '{}'", file, e.what()));
        }
        try {
            if (KVMLNodePtr variant = loadOsVariant(file))
                main = std::move(variant);
        } catch (const std::exception& e) {
            g_logger.fine(stdext::format("No os ui found for '{}', reason: '{}'", file, e.what()));
        }

        if (!main) {
            g_logger.debug("Failed to load a widget from '{}'", file);
            return nullptr;
        }
        return createWidgetFromKVML(main, parent);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load UI from '{}': {}", file, e.what());
        return nullptr;
    }
}

KVMLNodePtr UIManager::loadDeviceVariant(const std::string& file)
{
    return loadVariant(file, g_platform.getDeviceShortName(), "device");
}

KVMLNodePtr UIManager::loadOsVariant(const std::string& file)
{
    return loadVariant(file, g_platform.getOsShortName(), "os");
}

KVMLNodePtr UIManager::loadVariant(const std::string& file, const std::string& shortName, std::string_view kind)
{
    const KVMLDocumentPtr doc = parseDocument(variantUiPath(file, shortName));
    g_logger.info("Found {} style '{}' for '{}'", kind, shortName, file);
    for (const auto& node : doc->children()) {
        if (!node->tag().empty() && node->tag().find('<') != std::string::npos)
            importStyleNode(node);
    }
    adoptDocumentVariables(doc);
    return findMainWidgetNode(doc);
}

KVMLNodePtr UIManager::findMainWidgetNode(const KVMLDocumentPtr& doc)
{
    KVMLNodePtr main;
    for (const auto& node : doc->children()) {
        if (!isMainWidgetTag(node->tag()))
            continue;
        if (main)
            throw stdext::exception(MultipleMainWidgets);
        main = node;
    }
    return main;
}

void UIManager::importDocumentStyles(const KVMLDocumentPtr& doc)
{
    for (const auto& node : doc->children()) {
        const std::string& tag = node->tag();
        if (!tag.empty() && !tag.starts_with('&') && tag.find('<') != std::string::npos)
            importStyleNode(node);
    }
}

UIWidgetPtr UIManager::loadUIFromString(const std::string& text, const UIWidgetPtr& parent)
{
    try {
        std::istringstream in(text);
        const KVMLNodePtr main = importAndFindMain(*this, KVMLDocument::parse(in, "(string)", m_globalVariables));
        return main ? createWidgetFromKVML(main, parent) : nullptr;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load UI from string: {}", e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::constructWidget(const std::string& className)
{
    if (m_widgetConstructor)
        return m_widgetConstructor(className);
    if (g_scriptThread.isOtherThread()) {
        g_logger.warning("CallGlobalField({}, {}) is being called outside the context of the lua call.", className,
                         "create");
        return nullptr;
    }

    StatsScope scope(ScriptCallStats, className + ":create");
    g_lua.getGlobalField(className, "create");
    if (g_lua.isNil()) {
        g_lua.pop();
        return nullptr;
    }
    const int base = g_lua.stackSize() - 1;
    const int results = g_lua.signalCall(0);
    if (results <= 0)
        return nullptr;
    UIWidgetPtr widget;
    try {
        widget = g_lua.castValue<UIWidgetPtr>();
    } catch (...) {
        g_lua.pop(g_lua.stackSize() - base);
        throw;
    }
    g_lua.pop(g_lua.stackSize() - base);
    return widget;
}

UIWidgetPtr UIManager::createWidgetFromKVML(const KVMLNodePtr& widgetNode, const UIWidgetPtr& parent)
{
    // Refused before anything is built: layout, drawing and destruction go
    // down the tree one level at a time.
    const size_t above = parent ? parent->levelsFromTop() : 0;
    if (above + declarationLevels(*widgetNode, MaxWidgetDepth) > MaxWidgetDepth)
        throw stdext::exception(tooDeep(*widgetNode));

    ++m_buildingWidgets;
    struct Building
    {
        uint32_t& count;
        ~Building() { --count; }
    } building{ m_buildingWidgets };
    return buildWidget(widgetNode, parent, false, above + 1);
}

UIWidgetPtr UIManager::buildWidget(const KVMLNodePtr& widgetNode, const UIWidgetPtr& parent, bool ownsNode, size_t level)
{
    if (level > MaxWidgetDepth)
        throw stdext::exception(tooDeep(*widgetNode));
    const KVMLNodePtr style = getStyle(widgetNode->tag());
    if (!style)
        throw stdext::exception("'{}' is not a defined style", widgetNode->tag());
    const WidgetDepth depth;
    if (g_widgetDepth > MaxWidgetDepth)
        throw stdext::exception(tooDeep(*widgetNode));

    const KVMLNodePtr node = style->clone();
    if (ownsNode) {
        // The node is a child of the parent's own working copy: its subtree
        // is taken as it is instead of copied again at every level.
        for (const auto& child : KVMLNodeList(widgetNode->allChildren()))
            node->addChild(child);
        node->setTag(widgetNode->tag());
        node->setSource(widgetNode->source());
    } else {
        node->merge(widgetNode);
    }

    const std::string className = node->at("__class")->value<std::string>();
    const UIWidgetPtr widget = constructWidget(className);
    if (!widget)
        throw stdext::exception("unable to create widget of type '{}'", className);

    if (parent) {
        const int index = parent->getHtmlInsertIndex();
        if (index < 0) {
            parent->addChild(widget);
        } else {
            parent->insertChild(index, widget);
            parent->setHtmlInsertIndex(-1);
        }
    }

    // A load that fails part way leaves nothing behind: not in the parent,
    // and no half-built tree held together by its parent links.
    try {
        setUpBuiltWidget(widget, node, level);
    } catch (...) {
        if (!widget->isDestroyed())
            widget->destroy();
        throw;
    }
    return widget;
}

void UIManager::setUpBuiltWidget(const UIWidgetPtr& widget, const KVMLNodePtr& node, size_t level)
{
    widget->callLuaField("onCreate");
    widget->setStyleFromNode(node);

    {
        // The style the widget keeps ends up holding properties only.
        struct DropDeclarations
        {
            KVMLNode& node;
            ~DropDeclarations()
            {
                node.removeChildrenIf([](const KVMLNode& child) { return !child.isUnique() && !child.isNull(); });
            }
        } drop{ *node };
        for (const auto& child : node->children()) {
            if (!child->isUnique())
                buildWidget(child, widget, true, level + 1);
        }
    }

    widget->callLuaField("onSetup");
}

UIWidgetPtr UIManager::createWidget(std::string_view styleName, const UIWidgetPtr& parent)
{
    try {
        return createWidgetFromKVML(KVMLNode::create(std::string(styleName)), parent);
    } catch (const std::exception& e) {
        g_logger.error("Failed to create widget from style '{}': {}", styleName, e.what());
        return nullptr;
    }
}
