#pragma once

#include <string>
#include <vector>

namespace qentest {

// The parameter types of a recorded binding type, split at the top-level
// commas of its outermost parameter list.
inline std::vector<std::string> bindingParameters(const std::string& type)
{
    std::vector<std::string> out;
    const size_t open = type.find(" (");
    const size_t close = type.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open + 2)
        return out;
    int depth = 0;
    std::string current;
    for (size_t i = open + 2; i < close; ++i) {
        const char c = type[i];
        depth += c == '<' || c == '(' ? 1 : c == '>' || c == ')' ? -1 : 0;
        if (c == ',' && depth == 0) {
            out.push_back(current);
            current.clear();
        } else if (c != ' ' || !current.empty()) {
            current += c;
        }
    }
    out.push_back(current);
    return out;
}

inline bool isObjectParameter(const std::string& parameter)
{
    return parameter.starts_with("std::shared_ptr<") || parameter.starts_with("const std::shared_ptr<");
}

} // namespace qentest
