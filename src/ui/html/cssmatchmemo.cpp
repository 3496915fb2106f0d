#include "ui/html/cssmatchmemo.h"

#include <functional>

namespace css {

size_t MatchMemo::KeyHash::operator()(const Key& key) const noexcept
{
    size_t hash = std::hash<const void*>()(key.selector);
    hash = hash * 31 + std::hash<const void*>()(key.node);
    hash = hash * 31 + key.index;
    return hash * 4 + static_cast<size_t>(key.kind);
}

std::optional<bool> MatchMemo::find(const void* selector, const HtmlNode* node, size_t index, Kind kind) const
{
    const auto it = m_results.find(Key{ selector, node, index, kind });
    if (it == m_results.end())
        return std::nullopt;
    return it->second;
}

void MatchMemo::store(const void* selector, const HtmlNode* node, size_t index, Kind kind, bool holds)
{
    m_results.insert_or_assign(Key{ selector, node, index, kind }, holds);
}

void MatchMemo::keep(const CompiledSelectorPtr& selector)
{
    if (m_keptSet.insert(selector.get()).second)
        m_kept.push_back(selector);
}

}
