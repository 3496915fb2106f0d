#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace apilist {

// The fields of one line of a script API list; a trailing separator leaves
// an empty last field.
inline std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

}
