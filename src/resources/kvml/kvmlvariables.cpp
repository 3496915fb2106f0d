#include "resources/kvml/kvmlvariables.h"

#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlparser.h"

namespace {

std::string trimmedValue(std::string_view text)
{
    std::string out(text);
    stdext::trim(out);
    return out;
}

// The name after "$", without one "&" that may follow it.
std::string referenceName(std::string_view reference)
{
    std::string_view name = reference.substr(1);
    if (!name.empty() && name.front() == '&')
        name.remove_prefix(1);
    return trimmedValue(name);
}

bool isDefinition(const KVMLNode& node) { return !node.tag().empty() && node.tag().front() == '&'; }

}

void KVMLVariables::process(const KVMLNodePtr& node, const KVMLVariableMap& variables)
{
    process(node, variables, nullptr);
}

void KVMLVariables::process(const KVMLNodePtr& node, const KVMLVariableMap& variables, const KVMLDocumentPtr& doc)
{
    KVMLVariableMap visible(variables);
    expand(node, visible, doc);
}

// One map serves the whole walk: a node's definitions are laid over it while
// its subtree is expanded and taken off again afterwards, so deep scopes
// cost no copies.
void KVMLVariables::expand(const KVMLNodePtr& node, KVMLVariableMap& visible, const KVMLDocumentPtr& doc)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> hidden;

    for (const auto& def : node->allChildren()) {
        if (def->isNull() || !isDefinition(*def))
            continue;
        std::string name = trimmedValue(std::string_view(def->tag()).substr(1));
        if (name.empty()) {
            g_logger.error("Malformed KVML variable: {}", def->tag());
            def->setUnique(true);
            continue;
        }

        std::string text = KVMLParser::unquoteValue(def->rawValue());
        auto [isReference, resolved] = resolveReference(text, visible);
        if (resolved)
            text = std::move(*resolved);
        const bool unresolved = isReference && !resolved;
        def->setUnique(true);

        if (doc && !unresolved) {
            auto& globals = doc->globalVariables();
            if (globals.contains(name))
                g_logger.warning("Overriding global KVML variable: {}", name);
            globals[name] = text;
        }

        const auto it = visible.find(name);
        if (it == visible.end()) {
            visible.emplace(name, std::move(text));
            hidden.emplace_back(std::move(name), std::nullopt);
        } else {
            hidden.emplace_back(std::move(name), std::move(it->second));
            it->second = std::move(text);
        }
    }

    for (const auto& child : node->allChildren()) {
        if (child->isNull())
            continue;
        if (!isDefinition(*child)) {
            auto [isReference, resolved] = resolveReference(child->rawValue(), visible);
            if (resolved)
                child->setValue(KVMLParser::unquoteValue(*resolved));
        }
        expand(child, visible, nullptr);
    }

    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
        if (it->second)
            visible[it->first] = std::move(*it->second);
        else
            visible.erase(it->first);
    }
}

std::pair<bool, std::optional<std::string>> KVMLVariables::resolveReference(std::string_view text,
                                                                            const KVMLVariableMap& variables)
{
    const std::string reference = trimmedValue(text);
    if (reference.empty() || reference.front() != '$')
        return { false, std::nullopt };
    const std::string name = referenceName(reference);
    if (name.empty())
        return { false, std::nullopt };
    if (!variables.contains(name)) {
        g_logger.error("Undefined KVML variable: {}", name);
        return { true, std::nullopt };
    }
    std::unordered_set<std::string> resolving;
    return { true, resolveVariable(name, variables, resolving) };
}

std::optional<std::string> KVMLVariables::resolveVariable(const std::string& name, const KVMLVariableMap& variables,
                                                          std::unordered_set<std::string>& resolving)
{
    // Follow the chain without recursion: a long chain must not exhaust the stack.
    std::string current = name;
    std::vector<std::string> entered;
    std::optional<std::string> result;
    while (true) {
        if (current.empty()) {
            g_logger.error("Undefined KVML variable: {}", current);
            break;
        }
        if (resolving.contains(current)) {
            g_logger.error("Circular KVML variable reference: {}", current);
            break;
        }
        const auto it = variables.find(current);
        if (it == variables.end()) {
            g_logger.error("Undefined KVML variable: {}", current);
            break;
        }
        resolving.insert(current);
        entered.push_back(current);
        std::string value = KVMLParser::unquoteValue(it->second);
        if (value.empty() || value.front() != '$') {
            result = std::move(value);
            break;
        }
        current = referenceName(value);
    }
    for (const auto& entry : entered)
        resolving.erase(entry);
    return result;
}
