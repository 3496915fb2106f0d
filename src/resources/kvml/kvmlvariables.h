#pragma once

#include "resources/kvml/declarations.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

// Expands "$name" references against "&name" definitions, in place.
class KVMLVariables
{
public:
    // The map holds the variables visible from outside and is never changed.
    // With a document, the node's own definitions also go into its globalVariables.
    static void process(const KVMLNodePtr& node, const KVMLVariableMap& variables, const KVMLDocumentPtr& doc);
    static void process(const KVMLNodePtr& node, const KVMLVariableMap& variables);

    // Whether the text is a reference, and its resolved text when it resolved.
    static std::pair<bool, std::optional<std::string>> resolveReference(std::string_view text,
                                                                        const KVMLVariableMap& variables);
    static std::optional<std::string> resolveVariable(const std::string& name, const KVMLVariableMap& variables,
                                                      std::unordered_set<std::string>& resolving);

private:
    static void expand(const KVMLNodePtr& node, KVMLVariableMap& visible, const KVMLDocumentPtr& doc);
};
