#pragma once

#include <string>

// A module-like page of about the given number of nodes: rows of elements
// with ids, classes, attributes, text and references.
inline std::string makePage(int nodes)
{
    std::string page = "<div id=\"page\" class=\"page\">";
    int count = 1;
    for (int i = 0; count < nodes; ++i) {
        const std::string n = std::to_string(i);
        page += "<div class=\"row item" + std::string(i % 2 ? " odd" : "") + "\" id=\"r" + n + "\">"
                "<span class=\"name\">Name " + n + "</span>"
                "<p data-x=\"" + n + "\">text &amp; more</p>"
                "<button type=\"button\">ok</button></div>\n";
        count += 7;
    }
    page += "</div>";
    return page;
}
