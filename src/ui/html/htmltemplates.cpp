#include "ui/html/htmlmanager.h"

#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmlnode.h"
#include "script/luaobjectfield.h"
#include "ui/html/csscascade.h"
#include "ui/html/htmlhooks.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <array>
#include <utility>

namespace {

// Image attributes go to the script side under the names of the image keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> imageAliases{ {
    { "offset-x", "image-offset-x" },
    { "offset-y", "image-offset-y" },
    { "offset", "image-offset" },
    { "width", "image-width" },
    { "height", "image-height" },
    { "size", "image-size" },
    { "rect", "image-rect" },
    { "clip", "image-clip" },
    { "fixed-ratio", "image-fixed-ratio" },
    { "repeated", "image-repeated" },
    { "smooth", "image-smooth" },
    { "color", "image-color" },
    { "border-top", "image-border-top" },
    { "border-right", "image-border-right" },
    { "border-bottom", "image-border-bottom" },
    { "border-left", "image-border-left" },
    { "border", "image-border" },
    { "auto-resize", "image-auto-resize" },
    { "individual-animation", "image-individual-animation" },
    { "src", "image-source" },
    { "*src", "*image-source" },
} };

std::string dispatchName(const std::string& name, const std::string& styleName, bool image)
{
    std::string result = name;
    if (result == "*style")
        result = "*mergeStyle";
    else if (result == "*if")
        result = "*condition-if";
    if (styleName != "CheckBox" && styleName != "ComboBox") {
        if (result == "*value")
            result = "*text";
        else if (result == "value")
            result = "text";
    }
    if (image) {
        for (const auto& [from, to] : imageAliases)
            if (result == from)
                return std::string(to);
    }
    return result;
}

void mergeLayout(UIWidget& widget, const std::string& value)
{
    HtmlValueMap pairs;
    parseInlineStyle(value, pairs);
    const KVMLNodePtr style = KVMLNode::create();
    const KVMLNodePtr layout = KVMLNode::create("layout");
    for (const auto& [name, pairValue] : pairs)
        layout->addChild(KVMLNode::create(name, pairValue));
    style->addChild(layout);
    widget.mergeStyle(style);
}

}

bool HtmlManager::needsWidget(const HtmlNodePtr& node, const UIWidgetPtr& parent, const std::string& moduleName)
{
    if (!parent || !parent->getHtmlNode())
        return true;
    const std::string forText = node->getAttr("*for");
    if (forText.empty()) {
        if (parent->getHtmlNode()->tag != "select")
            return true;
        parent->callLuaField("addOptionFromHtml", node->textContent(), node->getAttr("value"));
        return false;
    }

    const std::string finished = node->getAttr("*for-finished");
    node->removeAttr("*for");
    node->removeAttr("*for-finished");
    parent->callLuaField("__childFor", moduleName, forText, node->outerHTML(), parent->getChildCount(), finished);
    return false;
}

void HtmlManager::dispatchAttributes(const UIWidgetPtr& widget, const HtmlNodePtr& node,
                                     const ConsumedAttributes& consumed, const std::string& moduleName)
{
    const std::string styleName = widget->getStyleName();
    const bool image = node->tag == "img";
    const bool hooked = htmlhooks::hasHook(*widget, "__applyOrBindHtmlAttribute");
    std::string outerHtml;
    bool outerHtmlRead = false;

    // Hooks may change the attributes: walk a copy.
    const std::vector<std::pair<std::string, std::string>> attributes(node->attributes.begin(), node->attributes.end());
    for (const auto& [written, value] : attributes) {
        if (widget->isDestroyed())
            return;
        const std::string name = dispatchName(written, styleName, image);
        if (name.starts_with("on") || name.starts_with("*for") || consumed.contains(written))
            continue;
        if (name == "anchor" || name == "style" || name == "id")
            continue;
        if (name == "layout") {
            try {
                mergeLayout(*widget, value);
            } catch (const std::exception& e) {
                g_logger.error("[{}] layout attribute '{}' could not be applied: {}", moduleName, value, e.what());
            }
            continue;
        }
        if (name == "class") {
            for (const auto& className : stdext::split(value, " \t\n\r\f\v"))
                if (const KVMLNodePtr style = g_ui.getStyle(className))
                    widget->mergeStyle(style);
            continue;
        }
        if (!hooked)
            continue;
        if (!outerHtmlRead) {
            outerHtml = node->outerHTML();
            outerHtmlRead = true;
        }
        widget->callLuaField("__applyOrBindHtmlAttribute", name, value, css::isInheritedProperty(name), moduleName,
                             outerHtml);
    }
}
