#include "html_test_support.h"

#include "ui/html/csscascade.h"
#include "ui/html/globalstylesheets.h"
#include "ui/html/htmlparser.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The cascade written out step by step, each inherited value walked down at
// once: the engine's queued walks must end in the same entries.
namespace reference {

bool stores(const HtmlStyleEntry* existing, bool important, bool universal)
{
    if (!existing)
        return true;
    if (!existing->important && !existing->universal)
        return !universal || important;
    if (!existing->important && existing->universal)
        return true;
    if (existing->important && !existing->universal)
        return false;
    return important;
}

void propagate(HtmlNode& node, const std::string& key, const std::string& name, const std::string& value,
               const std::string& source)
{
    if (node.isElement())
        node.inheritedStyles[key][name] = value;
    for (const auto& child : node.children) {
        auto& styles = child->stateStyles[key];
        const auto it = styles.find(name);
        if (it == styles.end() || (!it->second.important && (it->second.universal || !it->second.source.empty()))) {
            styles[name] = { value, source, false, false };
            propagate(*child, key, name, value, source);
        }
    }
}

void apply(const HtmlNodePtr& root, const std::vector<css::StyleSheet>& sheets)
{
    for (const auto& sheet : sheets)
        for (const auto& rule : sheet.rules) {
            std::string joined;
            for (const auto& selector : rule.selectors)
                joined += (joined.empty() ? "" : ",") + selector;
            const bool universal = joined == "*";
            std::vector<std::string> keys;
            for (const auto& conditions : rule.stateConditions)
                for (const auto& condition : conditions)
                    keys.push_back(css::stateKey(condition));
            if (keys.empty())
                keys.push_back("styles");
            for (const auto& node : root->querySelectorAll(joined)) {
                if (!node->widget || node->styleApplied)
                    continue;
                for (const auto& key : keys)
                    for (const auto& declaration : rule.declarations) {
                        auto& styles = node->stateStyles[key];
                        const auto it = styles.find(declaration.name);
                        if (!stores(it == styles.end() ? nullptr : &it->second, declaration.important, universal))
                            continue;
                        styles[declaration.name] = { declaration.value, {}, declaration.important, universal };
                        if (!universal && css::isInheritedProperty(declaration.name))
                            propagate(*node, key, declaration.name, declaration.value, node->widget->getHtmlId());
                    }
            }
        }
}

}

const char* const tags[] = { "div", "p", "b", "span" };

std::string randomMarkup(std::mt19937& random)
{
    int next = 0;
    std::string markup;
    const auto element = [&](auto&& self, int depth) -> void {
        const std::string tag = tags[random() % 4];
        markup += "<" + tag + " id='e" + std::to_string(next++) + "'";
        if (random() % 3 == 0)
            markup += " class='c'";
        if (random() % 8 == 0)
            markup += " nowidget";
        markup += ">";
        const int children = depth < 4 ? int(random() % 4) : 0;
        for (int i = 0; i < children; ++i) {
            if (random() % 3 == 0)
                markup += "t";
            else
                self(self, depth + 1);
        }
        markup += "</" + tag + ">";
    };
    element(element, 0);
    if (random() % 2)
        element(element, 0);
    return markup;
}

std::string randomSheet(std::mt19937& random)
{
    static const char* const selectors[] = { "*", "*", "div", "p", "b", "div b", ".c", "p, b", "div:hover", "span > b" };
    static const char* const names[] = { "color", "color", "font-size", "margin", "*color" };
    std::string sheet;
    const int rules = 1 + int(random() % 6);
    for (int r = 0; r < rules; ++r) {
        sheet += std::string(selectors[random() % 10]) + " {";
        const int declarations = 1 + int(random() % 3);
        for (int d = 0; d < declarations; ++d)
            sheet += std::string(" ") + names[random() % 5] + ": v" + std::to_string(random() % 4) +
                     (random() % 3 == 0 ? " !important" : "") + ";";
        sheet += " }\n";
    }
    return sheet;
}

// Every non-empty entry of every node, in tree order.
std::string dumpStyles(const HtmlNodePtr& root)
{
    std::string out;
    std::vector<const HtmlNode*> stack{ root.get() };
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        out += node->isElement() ? "<" + node->getAttr("id") + ">" : "#";
        for (const auto& [key, styles] : node->stateStyles)
            for (const auto& [name, e] : styles)
                out += " " + key + ":" + name + "=" + e.value + (e.important ? "!" : "") + (e.universal ? "*" : "") +
                       (e.source.empty() ? "" : "^" + e.source);
        for (const auto& [key, values] : node->inheritedStyles)
            for (const auto& [name, value] : values)
                out += " passes " + key + ":" + name + "=" + value;
        out += "\n";
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return out;
}

TEST(CssCascadeDifferential, GeneratedDocumentsEndAsTheStepByStepCascade)
{
    std::mt19937 random(73);
    for (int round = 0; round < 2000; ++round) {
        const std::string markup = randomMarkup(random);
        const std::string global = randomSheet(random);
        const std::string own = randomSheet(random);
        css::globalStyleSheets = { css::parse(global) };
        const auto engine = htmltest::boundDocument(markup);
        css::applyStyleSheets(engine, { css::parse(own) });
        const auto expected = htmltest::boundDocument(markup);
        reference::apply(expected, { css::parse(global), css::parse(own) });
        ASSERT_EQ(dumpStyles(engine), dumpStyles(expected)) << markup << "\n" << global << "--\n" << own;
    }
    css::globalStyleSheets.clear();
}

TEST(CssCascadeDifferential, AnImportantUniversalValueKeepsWhatTheTextBelowInherited)
{
    css::globalStyleSheets.clear();
    const auto root = htmltest::boundDocument("<div id='d'><b id='b'>bold</b></div>");
    css::applyStyleSheets(root, { css::parse("div { color: #f00 } * { color: #4080ff !important }") });
    const auto bold = root->idIndex["b"].lock();
    ASSERT_EQ(bold->children.size(), 1u);
    const auto& text = bold->children[0]->stateStyles["styles"];
    ASSERT_TRUE(text.contains("color"));
    EXPECT_EQ(text.at("color").value, "#f00");
    EXPECT_EQ(bold->stateStyles["styles"].at("color").value, "#4080ff");
}

}
