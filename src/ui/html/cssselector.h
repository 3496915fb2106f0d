#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace css {

enum class Combinator : int32_t
{
    Descendant = 0,
    Child = 1,
    Adjacent = 2,
    Sibling = 3,
};

enum class AttributeOp : int32_t
{
    Exists = 0,
    Equals = 1,
    Includes = 2,
    Prefix = 3,
    Suffix = 4,
    Substring = 5,
    DashMatch = 6,
};

struct AttributeCondition
{
    std::string name;
    std::string value;
    AttributeOp op{ AttributeOp::Exists };
};

struct Compound
{
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttributeCondition> attributes;
    std::vector<std::string> pseudoClasses;
    // Relation to the next compound of the list (the one written before it).
    Combinator combinator{ Combinator::Descendant };
};

// The subject compound (written last) first; an empty list matches nothing.
using CompiledSelector = std::vector<Compound>;
using CompiledSelectorPtr = std::shared_ptr<const CompiledSelector>;

// From the process-wide cache, keyed by the exact text. The cache keeps the
// most recently used selectorCacheCapacity entries; a selector handed out
// stays valid after its entry is dropped.
CompiledSelectorPtr compileSelector(std::string_view text);
CompiledSelector parseSelector(std::string_view text);
Compound parseCompound(std::string_view text);

inline constexpr size_t selectorCacheCapacity = 4096;
// A longer chain of compounds compiles to nothing: each one multiplies the
// states a match may reach.
inline constexpr size_t maxCompounds = 256;
size_t selectorCacheSize();
void clearSelectorCache();

}
