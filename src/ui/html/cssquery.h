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

// The same parts as views into the text, handed to visit in order; visit
// returns false to stop. Matching uses it to stay free of allocations.
template<typename Visit>
void forEachSelectorPart(std::string_view text, Visit visit)
{
    int parens = 0, brackets = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ',';
        if (c == '(')
            ++parens;
        else if (c == ')')
            --parens;
        else if (c == '[')
            ++brackets;
        else if (c == ']')
            --brackets;
        else if (c == ',' && (i == text.size() || (parens == 0 && brackets == 0))) {
            if (i > start && !visit(text.substr(start, i - start)))
                return;
            start = i + 1;
        }
    }
}

// Appends the nodes worth testing against the selector, drawn from the
// document indexes by the subject compound, or from a walk of the subtree.
void collectCandidates(const HtmlNodePtr& start, const CompiledSelector& selector, std::vector<HtmlNodePtr>& out);

// The same list without the walked nodes that cannot satisfy the subject's
// tag and classes: the queries match nothing else, and a walk after an index
// miss then costs no reference counting per node.
void collectQueryCandidates(const HtmlNodePtr& start, const CompiledSelector& selector, std::vector<HtmlNodePtr>& out);

}
