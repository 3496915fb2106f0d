#include "ui/html/htmlnode.h"

#include "ui/html/cssmatcher.h"
#include "ui/html/cssquery.h"

#include <boost/unordered/unordered_flat_set.hpp>

int32_t HtmlNode::getElementIndex() const
{
    if (elementIndex >= 0)
        return elementIndex;
    const HtmlNodePtr up = parent.lock();
    if (!up)
        return 0;
    // One pass fills every sibling: the caches are reset together.
    int32_t position = 0;
    for (const auto& child : up->children)
        if (child->isElement())
            child->elementIndex = ++position;
    return elementIndex >= 0 ? elementIndex : 0;
}

int32_t HtmlNode::getTypeIndex() const
{
    if (typeIndex < 0)
        computeTypeIndex();
    return typeIndex >= 0 ? typeIndex : 0;
}

void HtmlNode::computeTypeIndex() const
{
    const HtmlNodePtr up = parent.lock();
    if (!up) {
        typeIndex = -1;
        return;
    }
    int32_t position = 0;
    for (const auto& child : up->children)
        if (child->isElement() && child->tag == tag)
            child->typeIndex = ++position;
}

namespace {

// Runs a query from start: every candidate of every part of the list that
// matches is handed to found, which returns false to stop.
template<typename Found>
void runQuery(HtmlNode& start, const std::string& selector, Found found)
{
    const HtmlNodePtr self = start.shared_from_this();
    const auto parts = css::splitSelectorList(selector);
    if (parts.empty())
        return;
    const css::QueryScope scope(&start);
    std::vector<HtmlNodePtr> candidates;
    // Matching remembers results by selector until the query ends.
    std::vector<css::CompiledSelectorPtr> compiledParts;
    for (const auto& part : parts) {
        const css::CompiledSelectorPtr compiled = css::compileSelector(part);
        if (compiled->empty())
            continue;
        if (parts.size() > 1)
            compiledParts.push_back(compiled);
        candidates.clear();
        css::collectQueryCandidates(self, *compiled, candidates);
        for (auto& candidate : candidates)
            if (candidate.get() != &start && css::matches(candidate.get(), *compiled) && !found(std::move(candidate)))
                return;
    }
}

}

HtmlNodePtr HtmlNode::querySelector(const std::string& selector)
{
    HtmlNodePtr first;
    runQuery(*this, selector, [&first](HtmlNodePtr node) {
        first = std::move(node);
        return false;
    });
    return first;
}

std::vector<HtmlNodePtr> HtmlNode::querySelectorAll(const std::string& selector)
{
    std::vector<HtmlNodePtr> found;
    boost::unordered_flat_set<const HtmlNode*> seen;
    runQuery(*this, selector, [&](HtmlNodePtr node) {
        if (seen.insert(node.get()).second)
            found.push_back(std::move(node));
        return true;
    });
    return found;
}
