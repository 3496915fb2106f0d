#include "resources/kvml/kvmlemitter.h"

#include "resources/kvml/kvmlnode.h"

namespace {

void indent(std::string& out, int depth) { out.append(2 * static_cast<size_t>(depth), ' '); }

}

std::string KVMLEmitter::emitNode(const KVMLNodeConstPtr& node, int depth)
{
    std::string out;
    appendNode(out, *node, depth);
    return out;
}

void KVMLEmitter::appendNode(std::string& out, const KVMLNode& node, int depth)
{
    indent(out, depth);
    bool withValue = true;
    if (!node.tag().empty()) {
        out += node.tag();
        withValue = !node.rawValue().empty() || node.isUnique() || node.isNull();
        if (withValue)
            out += ':';
    } else {
        out += '-';
    }

    if (withValue) {
        if (node.isNull())
            out += " ~";
        else if (!node.rawValue().empty())
            appendValue(out, node.value<std::string>(), depth);
    }

    for (const auto& child : node.allChildren()) {
        out += '\n';
        appendNode(out, *child, depth + 1);
    }
}

void KVMLEmitter::appendValue(std::string& out, const std::string& text, int depth)
{
    out += ' ';
    if (text.find('\n') == std::string::npos) {
        out += text;
        return;
    }

    if (text.back() != '\n')
        out += "|-";
    else if (text.size() >= 2 && text[text.size() - 2] == '\n')
        out += "|+";
    else
        out += '|';

    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        out += '\n';
        indent(out, depth + 1);
        if (end == std::string::npos) {
            out.append(text, pos);
            break;
        }
        out.append(text, pos, end - pos);
        pos = end + 1;
    }
}
