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

HtmlNodePtr HtmlNode::querySelector(const std::string& selector)
{
    const HtmlNodePtr self = shared_from_this();
    const auto parts = css::splitSelectorList(selector);
    if (parts.empty())
        return nullptr;
    const css::QueryScope scope(this);
    std::vector<HtmlNodePtr> candidates;
    for (const auto& part : parts) {
        const css::CompiledSelectorPtr compiled = css::compileSelector(part);
        if (compiled->empty())
            continue;
        candidates.clear();
        css::collectQueryCandidates(self, *compiled, candidates);
        for (const auto& candidate : candidates)
            if (candidate.get() != this && css::matches(candidate.get(), *compiled))
                return candidate;
    }
    return nullptr;
}

std::vector<HtmlNodePtr> HtmlNode::querySelectorAll(const std::string& selector)
{
    const HtmlNodePtr self = shared_from_this();
    std::vector<HtmlNodePtr> found;
    const auto parts = css::splitSelectorList(selector);
    if (parts.empty())
        return found;
    const css::QueryScope scope(this);
    boost::unordered_flat_set<const HtmlNode*> seen;
    std::vector<HtmlNodePtr> candidates;
    for (const auto& part : parts) {
        const css::CompiledSelectorPtr compiled = css::compileSelector(part);
        if (compiled->empty())
            continue;
        candidates.clear();
        css::collectQueryCandidates(self, *compiled, candidates);
        for (auto& candidate : candidates)
            if (candidate.get() != this && css::matches(candidate.get(), *compiled) && seen.insert(candidate.get()).second)
                found.push_back(std::move(candidate));
    }
    return found;
}
