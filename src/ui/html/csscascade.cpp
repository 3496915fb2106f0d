#include "ui/html/csscascade.h"

#include "ui/html/cssmatcher.h"
#include "ui/html/cssquery.h"
#include "ui/html/globalstylesheets.h"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>
#include <tuple>

namespace css {

namespace {

// While the sheets apply, inherited values are queued instead of walked at
// once: a rule re-storing a property on a node replaces its queued walk, so
// each (node, state, property) walks its subtree once. The result is the
// same as walking at once as long as the entries that stop a walk are only
// ones that start a walk of their own: a walk stops at values set on a node
// itself, whatever their order, and a later walk from the same node
// overwrites every inherited entry the earlier one wrote. An important
// universal value stops walks without starting one, so the queue is run
// before such a rule applies.
struct PendingInherit
{
    HtmlNode* node;
    std::string key;
    const std::string* name;
    const std::string* value;
    std::string source;
};

using PendingKey = std::tuple<HtmlNode*, std::string, std::string_view>;

struct PendingKeyHash
{
    size_t operator()(const PendingKey& key) const noexcept
    {
        const auto& [node, state, name] = key;
        size_t hash = std::hash<const void*>()(node);
        hash = hash * 31 + std::hash<std::string_view>()(state);
        return hash * 31 + std::hash<std::string_view>()(name);
    }
};

// Names and values point into the sheets, which outlive the queue.
class InheritQueue
{
public:
    void push(HtmlNode& node, const std::string& key, const std::string& name, const std::string& value,
              const std::string& source)
    {
        const auto [it, inserted] = m_index.try_emplace(PendingKey{ &node, key, name }, m_pending.size());
        if (inserted)
            m_pending.push_back({ &node, key, &name, &value, source });
        else {
            PendingInherit& pending = m_pending[it->second];
            pending.value = &value;
            pending.source = source;
        }
    }

    void run()
    {
        for (const auto& pending : m_pending)
            propagateInherited(*pending.node, pending.key, *pending.name, *pending.value, pending.source);
        m_pending.clear();
        m_index.clear();
    }

private:
    std::vector<PendingInherit> m_pending;
    boost::unordered_flat_map<PendingKey, size_t, PendingKeyHash> m_index;
};

const HtmlStyleEntry* findEntry(const HtmlNode& node, const std::string& key, const std::string& name)
{
    const auto map = node.stateStyles.find(key);
    if (map == node.stateStyles.end())
        return nullptr;
    const auto entry = map->second.find(name);
    return entry == map->second.end() ? nullptr : &entry->second;
}

std::string joinSelectors(const std::vector<std::string>& selectors)
{
    std::string joined;
    for (const auto& selector : selectors) {
        if (!joined.empty())
            joined += ',';
        joined += selector;
    }
    return joined;
}

// The nodes below root that querySelectorAll would give, in its order,
// handed to visit as they match instead of gathered into a list first.
template<typename Visit>
void forEachMatch(const HtmlNodePtr& root, const std::string& selector, Visit visit)
{
    int parts = 0;
    forEachSelectorPart(selector, [&parts](std::string_view) { return ++parts < 2; });
    const QueryScope scope(root.get());
    std::vector<HtmlNodePtr> candidates;
    // Only a list of several selectors can match a node twice.
    boost::unordered_flat_set<const HtmlNode*> seen;
    // Matching remembers results by selector until the query ends.
    std::vector<CompiledSelectorPtr> compiledParts;
    forEachSelectorPart(selector, [&](std::string_view part) {
        const CompiledSelectorPtr compiled = compileSelector(part);
        if (compiled->empty())
            return true;
        if (parts > 1)
            compiledParts.push_back(compiled);
        candidates.clear();
        collectQueryCandidates(root, *compiled, candidates);
        for (const auto& candidate : candidates)
            if (candidate != root && matches(candidate.get(), *compiled) &&
                (parts < 2 || seen.insert(candidate.get()).second))
                visit(candidate);
        return true;
    });
}

// Stores one declaration into the node's map for the key; inherited tells
// whether the value is passed down (a non-universal rule, an inheritable
// name); without a queue it is walked at once.
bool store(HtmlNode& node, HtmlStyleMap& styles, const std::string& key, const Declaration& declaration,
           bool universal, bool inherited, const std::string& htmlId, InheritQueue* queue = nullptr)
{
    const auto [it, inserted] = styles.try_emplace(declaration.name);
    if (!inserted && !overrides(&it->second, declaration.important, universal))
        return false;
    HtmlStyleEntry& entry = it->second;
    entry.value = declaration.value;
    entry.source.clear();
    entry.important = declaration.important;
    entry.universal = universal;
    if (inherited) {
        if (queue)
            queue->push(node, key, declaration.name, declaration.value, htmlId);
        else
            propagateInherited(node, key, declaration.name, declaration.value, htmlId);
    }
    return true;
}

void applyRule(const HtmlNodePtr& root, const Rule& rule, InheritQueue& queue)
{
    if (rule.declarations.empty())
        return;
    const std::string selector = joinSelectors(rule.selectors);
    const bool universal = selector == "*";
    if (universal && std::any_of(rule.declarations.begin(), rule.declarations.end(),
                                 [](const Declaration& declaration) { return declaration.important; }))
        queue.run();
    const bool conditional = std::any_of(rule.stateConditions.begin(), rule.stateConditions.end(),
                                         [](const auto& conditions) { return !conditions.empty(); });
    std::vector<bool> inherited;
    bool anyInherited = false;
    for (const auto& declaration : rule.declarations) {
        inherited.push_back(!universal && isInheritedProperty(declaration.name));
        anyInherited = anyInherited || inherited.back();
    }
    std::vector<std::string> keys;
    if (conditional) {
        // The conditions of every selector apply to whatever the rule matched.
        for (const auto& conditions : rule.stateConditions)
            for (const auto& condition : conditions)
                keys.push_back(stateKey(condition));
    } else
        keys.push_back("styles");
    forEachMatch(root, selector, [&](const HtmlNodePtr& node) {
        if (!node->widget || node->styleApplied)
            return;
        const std::string htmlId = anyInherited ? node->widget->getHtmlId() : std::string();
        for (const auto& key : keys) {
            HtmlStyleMap& styles = node->stateStyles[key];
            for (size_t i = 0; i < rule.declarations.size(); ++i)
                store(*node, styles, key, rule.declarations[i], universal, inherited[i], htmlId, &queue);
        }
    });
}

}

bool isInheritedProperty(std::string_view name)
{
    if (name.starts_with('*'))
        name.remove_prefix(1);
    return std::find(inheritedProperties.begin(), inheritedProperties.end(), name) != inheritedProperties.end();
}

std::string stateKey(const StateCondition& condition)
{
    return (condition.negated ? "$!" : "$") + condition.name;
}

bool overrides(const HtmlStyleEntry* existing, bool important, bool universal)
{
    if (!existing)
        return true;
    if (existing->important)
        return !existing->universal ? false : important;
    if (existing->universal)
        return true;
    return !universal || important;
}

bool applyDeclaration(HtmlNode& node, const std::string& key, const Declaration& declaration, bool universal,
                      const std::string& htmlId)
{
    return store(node, node.stateStyles[key], key, declaration, universal,
                 !universal && isInheritedProperty(declaration.name), htmlId);
}

void propagateInherited(HtmlNode& node, const std::string& key, const std::string& name, const std::string& value,
                        const std::string& source)
{
    std::vector<HtmlNode*> stack{ &node };
    while (!stack.empty()) {
        HtmlNode* current = stack.back();
        stack.pop_back();
        if (current->isElement())
            current->inheritedStyles[key][name] = value;
        for (const auto& child : current->children) {
            auto& styles = child->stateStyles[key];
            const auto [it, inserted] = styles.try_emplace(name);
            HtmlStyleEntry& entry = it->second;
            // Values set on the child itself and important ones stop the descent.
            if (!inserted && (entry.important || (!entry.universal && entry.source.empty())))
                continue;
            entry.value = value;
            entry.source = source;
            entry.important = entry.universal = false;
            stack.push_back(child.get());
        }
    }
}

void inheritFromHost(const HtmlNode& host, const HtmlNode& htmlElement)
{
    if (host.inheritedStyles.empty())
        return;
    const std::string hostId = host.widget ? host.widget->getHtmlId() : std::string();
    for (const auto& child : htmlElement.children) {
        for (const auto& [key, values] : host.inheritedStyles)
            for (const auto& [name, value] : values)
                child->inheritedStyles[key][name] = value;
        for (const auto& [key, values] : host.inheritedStyles)
            for (const auto& [name, value] : values) {
                const HtmlStyleEntry* entry = findEntry(*child, key, name);
                if (entry && (entry->important || (entry->source.empty() && !entry->universal)))
                    continue;
                child->stateStyles[key][name] = { value, hostId, false, false };
                propagateInherited(*child, key, name, value, hostId);
            }
    }
}

void applyStyleSheets(const HtmlNodePtr& root, const std::vector<StyleSheet>& documentSheets)
{
    InheritQueue queue;
    for (const auto& sheet : globalStyleSheets)
        for (const auto& rule : sheet.rules)
            applyRule(root, rule, queue);
    for (const auto& sheet : documentSheets)
        for (const auto& rule : sheet.rules)
            applyRule(root, rule, queue);
    queue.run();
}

}
