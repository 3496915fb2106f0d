#include "ui/html/htmlmanager.h"

#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmlnode.h"
#include "script/luaglobalfield.h"
#include "script/luaobjectfield.h"
#include "ui/html/csscascade.h"
#include "ui/html/htmlhooks.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <map>
#include <utility>
#include <vector>

namespace {

using Declarations = std::vector<std::pair<std::string, std::string>>;

std::string styleNameForTag(const HtmlNode& node)
{
    const std::string& tag = node.tag;
    if (tag == "select")
        return "QtComboBox";
    if (tag == "hr")
        return "HorizontalSeparator";
    if (tag == "input") {
        const std::string type = node.getAttr("type");
        return type == "checkbox" || type == "radio" ? "QtCheckBox" : "TextEdit";
    }
    if (tag == "table")
        return "UIHTML";
    if (tag == "textarea")
        return "MultilineTextEdit";
    return tag;
}

bool isHeading(const std::string& tag)
{
    return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
}

bool isOneOf(const std::string& tag, std::initializer_list<std::string_view> tags)
{
    for (const auto name : tags)
        if (tag == name)
            return true;
    return false;
}

HtmlNodePtr nearestTable(const HtmlNode& node)
{
    for (HtmlNodePtr up = node.parent.lock(); up; up = up->parent.lock())
        if (up->isElement() && up->tag == "table")
            return up;
    return nullptr;
}

std::string trimmedLower(std::string value)
{
    stdext::trim(value);
    stdext::tolower(value);
    return value;
}

void alignHints(const HtmlNode& node, const std::string& align, Declarations& out)
{
    const std::string& tag = node.tag;
    if (align.empty())
        return;
    if ((tag == "table" || tag == "img") && (align == "left" || align == "right")) {
        out.emplace_back("float", align);
    } else if (tag == "table" && align == "center") {
        out.emplace_back("margin-left", "auto");
        out.emplace_back("margin-right", "auto");
    } else if (tag == "img" && (align == "middle" || align == "top" || align == "bottom")) {
        out.emplace_back("vertical-align", align);
    } else if ((isOneOf(tag, { "td", "th", "tr", "p", "div" }) || isHeading(tag)) &&
               (align == "left" || align == "right" || align == "center" || align == "justify")) {
        out.emplace_back("text-align", align);
    }
}

}

UIWidgetPtr HtmlManager::createWidgetTree(const HtmlNodePtr& node, const UIWidgetPtr& parent, uint32_t documentId,
                                          const std::string& moduleName, std::vector<UIWidgetPtr>& created, size_t depth)
{
    if (depth >= MaxWidgetDepth) {
        if (!m_cutReported)
            g_logger.error("[{}] markup nested deeper than {} levels is not shown", moduleName, MaxWidgetDepth);
        m_cutReported = true;
        return nullptr;
    }
    if (!needsWidget(node, parent, moduleName))
        return nullptr;
    if (node->type == HtmlNodeType::Comment || node->type == HtmlNodeType::Declaration)
        return nullptr;

    std::string styleName = g_ui.getStyleName(styleNameForTag(*node));
    if (styleName.empty())
        styleName = "UIHTML";
    const UIWidgetPtr widget = g_ui.createWidget(styleName, parent);
    if (!widget)
        return nullptr;
    created.push_back(widget);

    node->widget = widget;
    widget->setHtmlNode(node);
    widget->setHtmlDocumentId(static_cast<int>(documentId));
    widget->assignHtmlId();

    if (node->isText()) {
        widget->setTextAlign(Fw::AlignTopLeft);
        widget->setFocusable(false);
        widget->setPhantom(true);
    }
    if (node->isExpression)
        node->setAttr("*text", node->text);

    // Hooks may edit the children: walk a copy.
    const std::vector<HtmlNodePtr> children = node->children;
    for (const auto& child : children) {
        if (widget->isDestroyed())
            break;
        createWidgetTree(child, widget, documentId, moduleName, created, depth + 1);
    }
    return widget;
}

std::string HtmlManager::takeHintAttribute(HtmlNode& node, std::string_view name, ConsumedAttributes& consumed)
{
    const auto it = node.attributes.find(name);
    if (it == node.attributes.end())
        return {};
    consumed.emplace(name);
    return trimmedLower(it->second);
}

HtmlManager::ConsumedAttributes HtmlManager::applyPresentationalHints(const UIWidgetPtr& widget, const HtmlNodePtr& node)
{
    ConsumedAttributes consumed;
    if (!node->isElement())
        return consumed;

    const std::string& tag = node->tag;
    const bool table = tag == "table";
    const bool cell = tag == "td" || tag == "th";
    const bool row = tag == "tr";
    const bool image = tag == "img";
    Declarations declarations;

    if (table || cell) {
        if (const std::string width = takeHintAttribute(*node, "width", consumed); !width.empty())
            declarations.emplace_back("width", toCssLength(width));
    }
    if (table || cell || row) {
        if (const std::string height = takeHintAttribute(*node, "height", consumed); !height.empty())
            declarations.emplace_back("height", toCssLength(height));
        if (const std::string color = takeHintAttribute(*node, "bgcolor", consumed); !color.empty())
            declarations.emplace_back("background-color", color);
    }
    if (table || image || cell || row || tag == "p" || tag == "div" || isHeading(tag))
        alignHints(*node, takeHintAttribute(*node, "align", consumed), declarations);
    if (cell || row) {
        if (const std::string valign = takeHintAttribute(*node, "valign", consumed); !valign.empty())
            declarations.emplace_back("vertical-align", valign);
    }

    if (table) {
        takeHintAttribute(*node, "cellpadding", consumed);
        takeHintAttribute(*node, "cellspacing", consumed);
        const std::string border = takeHintAttribute(*node, "border", consumed);
        if (!border.empty() && stdext::to_rounded_int(border) > 0) {
            declarations.emplace_back("border-width", toCssLength(border));
            declarations.emplace_back("border-color", "#808080");
        }
    } else if (cell) {
        if (const HtmlNodePtr owner = nearestTable(*node)) {
            if (const std::string padding = owner->getAttr("cellpadding"); !padding.empty())
                declarations.emplace_back("padding", toCssLength(padding));
            if (stdext::to_rounded_int(owner->getAttr("border")) > 0) {
                declarations.emplace_back("border-width", "1px");
                declarations.emplace_back("border-color", "#808080");
            }
        }
    } else if (image) {
        for (const char* name : { "width", "height" }) {
            const std::string value = trimmedLower(node->getAttr(name));
            if (!value.empty() && stdext::to_rounded_int(value) > 0)
                declarations.emplace_back(name, toCssLength(value));
        }
        if (const std::string space = takeHintAttribute(*node, "hspace", consumed); !space.empty()) {
            declarations.emplace_back("margin-left", toCssLength(space));
            declarations.emplace_back("margin-right", toCssLength(space));
        }
        if (const std::string space = takeHintAttribute(*node, "vspace", consumed); !space.empty()) {
            declarations.emplace_back("margin-top", toCssLength(space));
            declarations.emplace_back("margin-bottom", toCssLength(space));
        }
    }

    const auto plain = node->stateStyles.find("styles");
    for (const auto& [property, value] : declarations) {
        if (node->inlineStyle.contains(property))
            continue;
        if (plain != node->stateStyles.end()) {
            if (const auto it = plain->second.find(property); it != plain->second.end()) {
                const HtmlStyleEntry& entry = it->second;
                if (entry.important || (!entry.universal && entry.source.empty()))
                    continue;
            }
        }
        node->inlineStyle[property] = value;
        if (css::isInheritedProperty(property))
            css::propagateInherited(*node, "styles", property, value, widget->getHtmlId());
    }
    return consumed;
}

void HtmlManager::applyNodeToWidget(const UIWidgetPtr& widget, const HtmlNodePtr& node, RadioGroups& radioGroups,
                                    const std::string& moduleName)
{
    if (const std::string style = node->getAttr("style"); !style.empty()) {
        parseInlineStyle(style, node->inlineStyle);
        for (const auto& [property, value] : node->inlineStyle)
            if (css::isInheritedProperty(property))
                css::propagateInherited(*node, "styles", property, value, widget->getHtmlId());
    }

    const ConsumedAttributes consumed = applyPresentationalHints(widget, node);

    if (!node->text.empty())
        widget->setText(node->text);

    const HtmlStyleMap merged = applyWidgetStyle(widget, *node);
    if (widget->isDestroyed())
        return;

    joinRadioGroup(widget, *node, radioGroups);
    if (widget->isDestroyed())
        return;
    dispatchAttributes(widget, node, consumed, moduleName);
    if (widget->isDestroyed())
        return;

    std::map<std::string, std::string> inherited;
    for (const auto& [property, entry] : merged)
        if (!entry.source.empty() && css::isInheritedProperty(property))
            inherited.emplace(property, entry.source);
    widget->callLuaField("__onHtmlProcessFinished", inherited);
    node->styleApplied = true;
}

HtmlStyleMap HtmlManager::applyWidgetStyle(const UIWidgetPtr& widget, HtmlNode& node)
{
    const KVMLNodePtr style = KVMLNode::create();
    HtmlStyleMap merged;
    for (const auto& [key, entries] : node.stateStyles) {
        if (key == "styles") {
            merged = entries;
            continue;
        }
        const KVMLNodePtr block = KVMLNode::create(key);
        for (const auto& [property, entry] : entries)
            block->addChild(KVMLNode::create(property, entry.value));
        style->addChild(block);
    }
    for (const auto& [property, value] : node.inlineStyle)
        merged[property] = { value, {}, false, false };
    for (const auto& [property, entry] : merged)
        style->addChild(KVMLNode::create(property, entry.value));

    g_ui.resolveStyleVariables(style);
    try {
        widget->mergeStyle(style);
    } catch (const std::exception& e) {
        g_logger.error("HTML style of <{}> could not be applied: {}", node.tag, e.what());
    }
    return merged;
}

void HtmlManager::joinRadioGroup(const UIWidgetPtr& widget, const HtmlNode& node, RadioGroups& radioGroups)
{
    if (node.tag != "input" || node.getAttr("type") != "radio")
        return;
    const std::string name = node.getAttr("name");
    if (name.empty())
        return;

    auto it = radioGroups.find(name);
    if (it == radioGroups.end()) {
        LuaObjectPtr group;
        const int base = g_lua.getCurrentState() ? g_lua.stackSize() : 0;
        try {
            group = g_lua.callGlobalField<LuaObjectPtr>("UIRadioGroup", "create");
        } catch (const std::exception&) {
            // A result that is no object stays on the stack.
            g_lua.pop(g_lua.stackSize() - base);
        }
        if (!group) {
            g_logger.error("UIRadioGroup.create gave no group for the radio inputs named '{}'", name);
            return;
        }
        it = radioGroups.emplace(name, group).first;
    }
    // A copy: the hook may build pages that change the map.
    const LuaObjectPtr group = it->second;
    group->callLuaField("addWidget", widget);
}
