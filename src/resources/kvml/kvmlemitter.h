#pragma once

#include "resources/kvml/declarations.h"

#include <string>

class KVMLEmitter
{
public:
    // The node and its subtree, its own line indented by depth levels, without a final newline.
    static std::string emitNode(const KVMLNodeConstPtr& node, int depth);

private:
    static void appendNode(std::string& out, const KVMLNode& node, int depth);
    static void appendValue(std::string& out, const std::string& text, int depth);
};
