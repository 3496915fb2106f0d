#pragma once

#include "ui/html/cssparser.h"
#include "ui/html/htmlnode.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Rules are applied in sheet, rule and declaration order; there is no
// specificity, only the important and universal flags decide.
namespace css {

inline constexpr std::array<std::string_view, 21> inheritedProperties{
    "color", "cursor", "direction", "font", "font-family", "font-scale", "font-size",
    "font-style", "font-variant", "font-weight", "letter-spacing", "line-height", "text-align", "text-indent",
    "text-transform", "unicode-bidi", "white-space", "word-spacing", "writing-mode", "hyphens", "text-lang"
};

// One leading "*" is ignored.
bool isInheritedProperty(std::string_view name);

// "styles" without a condition; "$hover", "$!focus" for state conditions.
std::string stateKey(const StateCondition& condition);

// Whether a declaration may replace the entry a node holds (none when null).
bool overrides(const HtmlStyleEntry* existing, bool important, bool universal);

// The global sheets, then the document's, over every node below root that
// has a widget and was not styled by an earlier build.
void applyStyleSheets(const HtmlNodePtr& root, const std::vector<StyleSheet>& documentSheets);

// Stores one declaration under the key when the override test lets it, and
// passes an inheritable value down. True when it was stored.
bool applyDeclaration(HtmlNode& node, const std::string& key, const Declaration& declaration, bool universal,
                      const std::string& htmlId);

// Records the value on the element and copies it to the descendants that do
// not set the property themselves.
void propagateInherited(HtmlNode& node, const std::string& key, const std::string& name, const std::string& value,
                        const std::string& source);

// Hands the inheritable values of the host node to the children of a
// document's html element built under it, below any rule of the document.
void inheritFromHost(const HtmlNode& host, const HtmlNode& htmlElement);

}
