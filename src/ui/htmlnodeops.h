#pragma once

#include "ui/declarations.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What widgets need of the HTML document tree, which lives in the HTML layer
// above them. That layer installs its implementation; without one no widget
// has an HTML node and every call below is skipped.
class HtmlNodeOps
{
public:
    virtual ~HtmlNodeOps() = default;

    virtual void appendChild(const HtmlNodePtr& parent, const HtmlNodePtr& child) = 0;
    virtual void prependChild(const HtmlNodePtr& parent, const HtmlNodePtr& child) = 0;
    // index counts from 0 and is clamped to the child count.
    virtual void insertChild(const HtmlNodePtr& parent, const HtmlNodePtr& child, size_t index) = 0;
    virtual void removeChild(const HtmlNodePtr& parent, const HtmlNodePtr& child) = 0;
    virtual void clearChildren(const HtmlNodePtr& parent) = 0;
    virtual void detach(const HtmlNodePtr& node) = 0;

    // Records a CSS declaration in one of the node's style groups,
    // replacing the property's earlier one.
    virtual void setStyleDeclaration(const HtmlNodePtr& node, std::string_view group, std::string_view property,
                                     std::string_view value) = 0;

    // The attribute's value, empty when absent.
    virtual std::string getAttr(const HtmlNodePtr& node, std::string_view name) = 0;
    // The node that the id index of the node's document root names for the
    // id; null when there is none or it is gone.
    virtual HtmlNodePtr findIdInDocument(const HtmlNodePtr& node, std::string_view id) = 0;
    // The module that loaded the numbered document; nothing when it is not loaded.
    virtual std::optional<std::string> findDocumentModule(int documentId) = 0;
};

extern HtmlNodeOps* g_htmlNodeOps;
