#pragma once

#include <iterator>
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

// A sheet of the usual mix: mostly tag, class and id rules with layout
// declarations, one universal rule; one rule in four sets an inherited property.
inline std::string makeRules(int count, const std::string& prefix, bool widgetValues = false)
{
    static const char* shapes[] = { "div", ".row", "#r{}", "div > span.name", ".item:hover", "p[data-x]",
                                    ".row:nth-child(2n+1) p", "#page .odd button", "button:pressed", "span + p",
                                    ".x{}", "a.link", "h{}", "li.c{}", "section > p", "ul li" };
    static const char* declarations[] = { "display: block", "margin: {}px", "padding: 0 {}px", "width: {}%",
                                          "color: c{}", "border: 1px solid", "--text-offset: 1 {}", "height: auto",
                                          "background-color: #{}", "font-size: {}px", "opacity: 0.5", "gap: {}" };
    // Values that widget styles accept too, for pages that are built into widgets.
    static const char* widgetDeclarations[] = { "display: block", "margin-top: 2", "padding-left: 1", "opacity: 0.5",
                                                "color: #102030", "background-color: #203040", "text-align: center",
                                                "margin-bottom: 3" };
    auto fill = [](std::string text, const std::string& value) {
        if (const size_t at = text.find("{}"); at != std::string::npos)
            text.replace(at, 2, value);
        return text;
    };
    // One universal rule, as style sheets usually have.
    std::string css = "* { box-sizing: border-box }\n";
    for (int i = 1; i < count; ++i) {
        const std::string n = prefix + std::to_string(i);
        css += fill(shapes[i % std::size(shapes)], std::to_string(i)) + " { ";
        for (int d = 0; d < 3; ++d) {
            const int k = i * 3 + d;
            css += (widgetValues ? std::string(widgetDeclarations[k % std::size(widgetDeclarations)])
                                 : fill(declarations[k % std::size(declarations)], n)) + "; ";
        }
        css += "}\n";
    }
    return css;
}
