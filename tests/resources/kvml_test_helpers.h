#pragma once

#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlexception.h"
#include "resources/logcapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kvmltest {

inline KVMLDocumentPtr parse(const std::string& text, const std::string& source = "test.kvml",
                             const KVMLVariableMap& globals = {})
{
    std::istringstream in(text);
    return KVMLDocument::parse(in, source, globals);
}

// The first top-level node of the text, as a style or particle node.
inline KVMLNodePtr parseNode(const std::string& text)
{
    return parse(text)->children().front();
}

inline std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// One node as tag, "!" when unique, "~" when null, "=value", then its children
// in parentheses; an untagged node shows as "-".
inline std::string dump(const KVMLNodePtr& node)
{
    std::string out = node->tag().empty() ? "-" : node->tag();
    if (node->isUnique())
        out += '!';
    if (node->isNull())
        out += '~';
    if (!node->rawValue().empty())
        out += "=" + escaped(node->rawValue());
    if (!node->allChildren().empty()) {
        out += '(';
        bool first = true;
        for (const auto& child : node->allChildren()) {
            if (!first)
                out += ", ";
            first = false;
            out += dump(child);
        }
        out += ')';
    }
    return out;
}

// The children of a document, without the document itself.
inline std::string dumpChildren(const KVMLNodePtr& node)
{
    std::string out;
    for (const auto& child : node->allChildren()) {
        if (!out.empty())
            out += ", ";
        out += dump(child);
    }
    return out;
}

inline std::string parseError(const std::string& text, const std::string& source = "test.kvml")
{
    try {
        parse(text, source);
    } catch (const KVMLException& e) {
        return e.what();
    }
    return "no error";
}

// One capture for all the resources tests: sources compiled together see one name.
using qentest::LogCapture;

}
