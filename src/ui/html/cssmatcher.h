#pragma once

#include "ui/html/cssselector.h"

#include <cstdint>
#include <memory>
#include <string_view>

class HtmlNode;

namespace css {

class MatchMemo;

// The node the running query started from (per thread); empty when no query runs.
const HtmlNode* queryScope();

// Sets the query scope for one query and restores it on every exit. Matching
// within it remembers what it found per node, so the tree must not change
// while it stands.
class QueryScope
{
public:
    explicit QueryScope(const HtmlNode* node);
    ~QueryScope();
    QueryScope(const QueryScope&) = delete;
    QueryScope& operator=(const QueryScope&) = delete;

    MatchMemo& memo();

private:
    const HtmlNode* m_previous;
    QueryScope* m_previousQuery;
    std::unique_ptr<MatchMemo> m_memo;
};

bool matches(const HtmlNode* node, const CompiledSelector& selector);
bool matchesFrom(const HtmlNode* node, const CompiledSelector& selector, size_t index);
bool matchesCompound(const HtmlNode* node, const Compound& compound);
bool matchesPseudoClass(const HtmlNode* node, std::string_view pseudoClass);
bool nthMatches(int64_t position, std::string_view argument);

}
