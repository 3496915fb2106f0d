#pragma once

#include "ui/base/declarations.h"
#include "ui/html/htmldocument.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Turns the HTML pages of the script modules into widget trees and keeps
// each page under a numeric id until the module destroys it. Expressions,
// event handlers and templates are evaluated by script hooks on the widgets.
// Script thread only; hooks may call back into the manager mid-build.
class HtmlManager
{
public:
    using ConsumedAttributes = boost::unordered_flat_set<std::string>;
    using RadioGroups = boost::unordered_flat_map<std::string, LuaObjectPtr>;

    // Loads "/modules/<module>/<path>" under the parent (the UI root when
    // empty). 0 when the file holds no nodes; a file that cannot be read throws.
    uint32_t load(const std::string& moduleName, const std::string& path, const UIWidgetPtr& parent);
    // Builds markup into a loaded document under one of its widgets; the
    // widget of the last top-level node, or empty.
    UIWidgetPtr createWidgetFromHTML(const std::string& html, const UIWidgetPtr& parent, uint32_t documentId);
    UIWidgetPtr getRootWidget(uint32_t documentId);
    void destroy(uint32_t documentId);
    void addGlobalStyle(const std::string& path);
    std::shared_ptr<const HtmlDocument> findDocument(uint32_t documentId) const;
    // Forgets every document at shut-down, releasing their nodes.
    void clear() { m_documents.clear(); }

    UIWidgetPtr buildDocument(HtmlDocument& document, const UIWidgetPtr& parent, const std::string& moduleName,
                              uint32_t documentId);

    // Layout and drawing recurse once per level of widgets, so markup
    // nested deeper below the UI root than this gets no widgets.
    static constexpr size_t MaxWidgetDepth = 256;

    // Element translation; `depth` counts the parent and the widgets above it.
    UIWidgetPtr createWidgetTree(const HtmlNodePtr& node, const UIWidgetPtr& parent, uint32_t documentId,
                                 const std::string& moduleName, std::vector<UIWidgetPtr>& created, size_t depth);
    void applyNodeToWidget(const UIWidgetPtr& widget, const HtmlNodePtr& node, RadioGroups& radioGroups,
                           const std::string& moduleName);
    ConsumedAttributes applyPresentationalHints(const UIWidgetPtr& widget, const HtmlNodePtr& node);
    static std::string takeHintAttribute(HtmlNode& node, std::string_view name, ConsumedAttributes& consumed);

    // Template directives: false when the node goes to a script hook instead
    // of getting a widget.
    bool needsWidget(const HtmlNodePtr& node, const UIWidgetPtr& parent, const std::string& moduleName);
    void dispatchAttributes(const UIWidgetPtr& widget, const HtmlNodePtr& node, const ConsumedAttributes& consumed,
                            const std::string& moduleName);

private:
    // Merges the node's styles into the widget; the plain properties it used.
    HtmlStyleMap applyWidgetStyle(const UIWidgetPtr& widget, HtmlNode& node);
    void joinRadioGroup(const UIWidgetPtr& widget, const HtmlNode& node, RadioGroups& radioGroups);
    void readLinkedSheet(HtmlDocument& document, const std::string& modulePath, const std::string& href);

    boost::unordered_flat_map<uint32_t, std::shared_ptr<HtmlDocument>> m_documents;
    // One line per build that cut markup off.
    bool m_cutReported{ false };
    uint32_t m_nextDocumentId{ 0 };
};

// Trims the text; a bare run of digits 0-9 gets "px".
std::string toCssLength(std::string_view text);

extern HtmlManager g_html;
