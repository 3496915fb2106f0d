#pragma once

#include "ui/html/htmlnode.h"

#include <string>
#include <string_view>

// What the layout reads from an element's own CSS.
namespace htmlnodestyle {

// Unset, empty and "auto" all leave the size to the layout.
inline bool isCssAuto(const HtmlNode* node, std::string_view property)
{
    const std::string* value = node ? node->findStyle(property) : nullptr;
    return !value || value->empty() || *value == "auto";
}

// Such an element holds text and takes the text's pass.
inline bool inheritsText(const HtmlNode& node)
{
    const std::string* value = node.findStyle("inherit-text");
    return value && *value == "true";
}

}
