#include "ui/html/cssparser.h"

#include "ui/html/csstext.h"

#include <algorithm>

namespace css {

namespace {

// At-rules nested deeper than this are dropped: each level rescans its body.
constexpr int maxAtRuleDepth = 32;
// Functional pseudo-classes nested deeper than this are not walked further.
constexpr int maxPseudoDepth = 64;

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimView(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

size_t skipQuoted(std::string_view text, size_t i)
{
    return text::skipQuoted(text, i, true);
}

// Given i at "[", the index just past the group, nested brackets included.
size_t skipBracketGroup(std::string_view text, size_t i)
{
    const size_t close = text::findClose(text, i + 1, '[', ']', true);
    return close < text.size() ? close + 1 : text.size();
}

size_t matchingParenthesis(std::string_view text, size_t i)
{
    return text::findClose(text, i, '(', ')', true);
}

size_t readName(std::string_view text, size_t i)
{
    return text::readName(text, i);
}

struct BlockView
{
    std::string_view selector;
    std::string_view body;
    bool isAtRule{ false };
    std::string_view prelude;
};

size_t matchingBrace(std::string_view text, size_t i)
{
    return text::findClose(text, i, '{', '}', true);
}

std::vector<BlockView> splitBlockViews(std::string_view text)
{
    std::vector<BlockView> blocks;
    size_t i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        BlockView block;
        size_t open;
        if (text[i] == '@') {
            const size_t stop = text.find_first_of(";{", i);
            if (stop == std::string_view::npos)
                break;
            if (text[stop] == ';') {
                i = stop + 1;
                continue;
            }
            block.isAtRule = true;
            block.prelude = trimView(text.substr(i, stop - i));
            open = stop;
        } else {
            open = text.find('{', i);
            if (open == std::string_view::npos)
                break;
            block.selector = text.substr(i, open - i);
        }
        const size_t close = matchingBrace(text, open + 1);
        block.body = text.substr(open + 1, close - open - 1);
        blocks.push_back(block);
        i = close < text.size() ? close + 1 : text.size();
    }
    return blocks;
}

std::string stripComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find("/*", i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const size_t close = text.find("*/", open + 2);
        if (close == std::string_view::npos)
            break;
        i = close + 2;
    }
    return out;
}

void buildRule(const BlockView& block, StyleSheet& sheet)
{
    const auto parts = splitTopLevelCommas(block.selector);
    if (parts.empty())
        return;
    Rule rule;
    for (const auto& part : parts) {
        std::vector<StateCondition> states;
        collectStates(part, states, false);
        std::string structural = structuralSelector(part);
        trim(structural);
        rule.selectors.push_back(structural.empty() ? "*" : std::move(structural));
        rule.stateConditions.push_back(std::move(states));
    }
    rule.declarations = parseDeclarations(block.body);
    sheet.rules.push_back(std::move(rule));
}

void collectStatesAt(std::string_view selector, std::vector<StateCondition>& out, bool negated, int depth)
{
    size_t i = 0;
    while (i < selector.size()) {
        const char c = selector[i];
        if (c == '"' || c == '\'') {
            i = skipQuoted(selector, i);
            continue;
        }
        if (c == '[') {
            i = skipBracketGroup(selector, i);
            continue;
        }
        if (c != ':') {
            ++i;
            continue;
        }
        if (i + 1 < selector.size() && selector[i + 1] == ':') {
            i = readName(selector, i + 2);
            continue;
        }
        const size_t nameEnd = readName(selector, i + 1);
        const std::string name = text::lower(selector.substr(i + 1, nameEnd - i - 1));
        i = nameEnd;
        if (i < selector.size() && selector[i] == '(') {
            const size_t close = matchingParenthesis(selector, i + 1);
            const std::string_view argument = selector.substr(i + 1, close - i - 1);
            i = close < selector.size() ? close + 1 : selector.size();
            const bool isNot = name == "not";
            if (isNot || name == "is" || name == "has" || name == "where") {
                if (depth < maxPseudoDepth)
                    for (const auto& part : splitTopLevelCommas(argument))
                        collectStatesAt(part, out, isNot || negated, depth + 1);
                continue;
            }
        }
        if (isStateName(name))
            out.push_back({ name, negated });
    }
}

bool keepsBareName(std::string_view name)
{
    static constexpr std::string_view kept[] = { "first-child", "last-child", "only-child", "only-of-type",
                                                 "first-of-type", "last-of-type", "empty", "root", "scope",
                                                 "nth-child", "nth-last-child", "nth-of-type", "nth-last-of-type" };
    return std::find(std::begin(kept), std::end(kept), name) != std::end(kept);
}

bool isNthName(std::string_view name)
{
    return name == "nth-child" || name == "nth-last-child" || name == "nth-of-type" || name == "nth-last-of-type";
}

std::string structuralAt(std::string_view selector, int depth)
{
    std::string out;
    size_t i = 0;
    while (i < selector.size()) {
        const char c = selector[i];
        if (c == '"' || c == '\'' || c == '[') {
            const size_t end = c == '[' ? skipBracketGroup(selector, i) : skipQuoted(selector, i);
            out.append(selector.substr(i, end - i));
            i = end;
            continue;
        }
        if (c != ':') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < selector.size() && selector[i + 1] == ':') {
            i += 2;
            continue;
        }
        const size_t nameEnd = readName(selector, i + 1);
        const std::string name = text::lower(selector.substr(i + 1, nameEnd - i - 1));
        i = nameEnd;
        if (i < selector.size() && selector[i] == '(') {
            const size_t close = matchingParenthesis(selector, i + 1);
            const std::string_view argument = selector.substr(i + 1, close - i - 1);
            i = close < selector.size() ? close + 1 : selector.size();
            if (name == "not" || name == "is" || name == "has" || name == "where") {
                if (depth >= maxPseudoDepth)
                    continue;
                std::string joined;
                for (const auto& part : splitTopLevelCommas(argument)) {
                    std::string rewritten = structuralAt(part, depth + 1);
                    trim(rewritten);
                    if (rewritten.empty() || rewritten == "*")
                        continue;
                    if (!joined.empty())
                        joined += ',';
                    joined += rewritten;
                }
                if (!joined.empty())
                    out += ":" + name + "(" + joined + ")";
            } else if (isNthName(name)) {
                out += ":" + name + "(";
                out.append(argument);
                out += ")";
            }
            continue;
        }
        if (keepsBareName(name))
            out += ":" + name;
    }
    trim(out);
    return out.empty() ? "*" : out;
}

}

bool isStateName(std::string_view name)
{
    return std::find(stateNames.begin(), stateNames.end(), name) != stateNames.end();
}

void trim(std::string& text)
{
    const std::string_view trimmed = trimView(text);
    if (trimmed.size() == text.size())
        return;
    text = std::string(trimmed);
}

StyleSheet parse(std::string_view text)
{
    const std::string clean = stripComments(text);
    StyleSheet sheet;
    // Nested at-rule bodies are walked with a stack; their rules stand where
    // the at-rule stands.
    struct Level
    {
        std::vector<BlockView> blocks;
        size_t next{ 0 };
    };
    std::vector<Level> stack;
    stack.push_back({ splitBlockViews(clean), 0 });
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.blocks.size()) {
            stack.pop_back();
            continue;
        }
        const BlockView block = level.blocks[level.next++];
        if (!block.isAtRule)
            buildRule(block, sheet);
        else if (stack.size() < maxAtRuleDepth)
            stack.push_back({ splitBlockViews(block.body), 0 });
    }
    return sheet;
}

std::vector<Block> splitBlocks(std::string_view text)
{
    std::vector<Block> blocks;
    for (const auto& view : splitBlockViews(text))
        blocks.push_back({ std::string(view.selector), std::string(view.body), view.isAtRule, std::string(view.prelude) });
    return blocks;
}

std::vector<Declaration> parseDeclarations(std::string_view text)
{
    std::vector<Declaration> declarations;
    size_t i = 0;
    while (true) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        const size_t nameEnd = std::min(text.find_first_of("{}:;", i), text.size());
        std::string name = text::lower(trimView(text.substr(i, nameEnd - i)));
        if (name.empty() || nameEnd >= text.size() || text[nameEnd] != ':') {
            const size_t semicolon = text.find(';', nameEnd);
            if (semicolon == std::string_view::npos)
                break;
            i = semicolon + 1;
            continue;
        }
        size_t end = nameEnd + 1;
        int parens = 0, brackets = 0, braces = 0;
        while (end < text.size()) {
            const char c = text[end];
            if (c == '"' || c == '\'') {
                end = skipQuoted(text, end);
                continue;
            }
            if (c == ';' && parens == 0 && brackets == 0 && braces == 0)
                break;
            switch (c) {
                case '(': ++parens; break;
                case ')': --parens; break;
                case '[': ++brackets; break;
                case ']': --brackets; break;
                case '{': ++braces; break;
                case '}': --braces; break;
                default: break;
            }
            ++end;
        }
        Declaration declaration;
        std::string_view value = trimView(text.substr(nameEnd + 1, end - nameEnd - 1));
        constexpr std::string_view important = "!important";
        if (value.size() >= important.size() && text::lower(value.substr(value.size() - important.size())) == important) {
            value = trimView(value.substr(0, value.rfind('!')));
            declaration.important = true;
        }
        if (name.size() > 1 && name.starts_with("--"))
            name.erase(0, 2);
        declaration.name = std::move(name);
        declaration.value = std::string(value);
        declarations.push_back(std::move(declaration));
        i = end < text.size() ? end + 1 : text.size();
    }
    return declarations;
}

std::vector<std::string> splitTopLevelCommas(std::string_view text)
{
    std::vector<std::string> parts;
    std::string current;
    int parens = 0, brackets = 0, braces = 0;
    auto flush = [&] {
        trim(current);
        if (!current.empty())
            parts.push_back(std::move(current));
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t end = skipQuoted(text, i);
            current.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        ++i;
        if (c == ',' && parens == 0 && brackets == 0 && braces == 0) {
            flush();
            continue;
        }
        switch (c) {
            case '(': ++parens; break;
            case ')': --parens; break;
            case '[': ++brackets; break;
            case ']': --brackets; break;
            case '{': ++braces; break;
            case '}': --braces; break;
            default: break;
        }
        current += c;
    }
    flush();
    return parts;
}

void collectStates(std::string_view selector, std::vector<StateCondition>& out, bool negated)
{
    collectStatesAt(selector, out, negated, 0);
}

std::string structuralSelector(std::string_view selector)
{
    return structuralAt(selector, 0);
}

}
