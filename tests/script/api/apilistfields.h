#pragma once

#include <gtest/gtest.h>

#include <fstream>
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

// The lines of a list in tests/data/script_api/, each with its fields
// padded to the given count; comment lines left out.
inline std::vector<std::vector<std::string>> readList(const std::string& file, size_t columns)
{
    std::ifstream in(std::string(QEN_TEST_DATA_DIR) + "/script_api/" + file);
    EXPECT_TRUE(in) << file;
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') {
            lines.push_back(split(line, '\t'));
            lines.back().resize(columns);
        }
    return lines;
}

}
