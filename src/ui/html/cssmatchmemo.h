#pragma once

#include "ui/html/cssselector.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class HtmlNode;

namespace css {

// Results of selector states within one query: whether a compound and the
// ones before it hold from a node, whether some node of a combinator's chain
// does, and whether a node has a descendant matching a :has() argument. The
// tree and the scope must not change while a memo is in use.
class MatchMemo
{
public:
    enum class Kind : uint8_t { State, Chain, Has };

    std::optional<bool> find(const void* selector, const HtmlNode* node, size_t index, Kind kind) const;
    void store(const void* selector, const HtmlNode* node, size_t index, Kind kind, bool holds);
    // Keeps an inner selector alive, so no other one takes its address while
    // results remembered for it stand.
    void keep(const CompiledSelectorPtr& selector);

private:
    struct Key
    {
        const void* selector;
        const HtmlNode* node;
        size_t index;
        Kind kind;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const noexcept;
    };

    boost::unordered_flat_map<Key, bool, KeyHash> m_results;
    boost::unordered_flat_set<const void*> m_keptSet;
    std::vector<CompiledSelectorPtr> m_kept;
};

}
