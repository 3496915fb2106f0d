#pragma once

#include "ui/html/cssselector.h"
#include "ui/html/htmlnode.h"

#include <string>
#include <string_view>
#include <vector>

namespace css {

// Splits at the commas outside parentheses and brackets; parts keep their
// blanks, empty parts are dropped, quotes are not recognised.
std::vector<std::string> splitSelectorList(std::string_view text);

// Appends the nodes worth testing against the selector, drawn from the
// document indexes by the subject compound, or from a walk of the subtree.
void collectCandidates(const HtmlNodePtr& start, const CompiledSelector& selector, std::vector<HtmlNodePtr>& out);

// The same list without the walked nodes that cannot satisfy the subject's
// tag and classes: the queries match nothing else, and a walk after an index
// miss then costs no reference counting per node.
void collectQueryCandidates(const HtmlNodePtr& start, const CompiledSelector& selector, std::vector<HtmlNodePtr>& out);

}
