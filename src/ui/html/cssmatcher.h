#pragma once

#include "ui/html/cssselector.h"

#include <cstdint>
#include <string_view>

class HtmlNode;

namespace css {

// The node the running query started from (per thread); empty when no query runs.
const HtmlNode* queryScope();

// Sets the query scope for one query and restores it on every exit.
class QueryScope
{
public:
    explicit QueryScope(const HtmlNode* node);
    ~QueryScope();
    QueryScope(const QueryScope&) = delete;
    QueryScope& operator=(const QueryScope&) = delete;

private:
    const HtmlNode* m_previous;
};

bool matches(const HtmlNode* node, const CompiledSelector& selector);
bool matchesFrom(const HtmlNode* node, const CompiledSelector& selector, size_t index);
bool matchesCompound(const HtmlNode* node, const Compound& compound);
bool matchesPseudoClass(const HtmlNode* node, std::string_view pseudoClass);
bool nthMatches(int64_t position, std::string_view argument);

}
