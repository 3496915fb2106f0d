#include "ui/html/cssselector.h"

#include "app/core/logger.h"
#include "ui/html/csstext.h"

#include <algorithm>
#include <list>
#include <unordered_map>

namespace css {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isOperatorStart(char c)
{
    return c == '$' || c == '*' || c == '=' || c == '^' || c == '|' || c == '~';
}

AttributeOp operatorOf(std::string_view op)
{
    if (op == "=")
        return AttributeOp::Equals;
    if (op == "~=")
        return AttributeOp::Includes;
    if (op == "^=")
        return AttributeOp::Prefix;
    if (op == "$=")
        return AttributeOp::Suffix;
    if (op == "*=")
        return AttributeOp::Substring;
    if (op == "|=")
        return AttributeOp::DashMatch;
    return AttributeOp::Exists;
}

// Reads the condition after "[" at i; returns the index after its "]".
size_t readAttribute(std::string_view text, size_t i, Compound& compound)
{
    auto skipBlanks = [&] {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32)
            ++i;
    };
    auto finish = [&](AttributeCondition condition) {
        compound.attributes.push_back(std::move(condition));
        const size_t close = text.find(']', i);
        return close == std::string_view::npos ? text.size() : close + 1;
    };
    skipBlanks();
    const size_t nameStart = i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) > 32 && !isOperatorStart(text[i]) && text[i] != ']')
        ++i;
    AttributeCondition condition;
    condition.name = text::lower(text.substr(nameStart, i - nameStart));
    skipBlanks();
    if (i >= text.size() || !isOperatorStart(text[i]))
        return finish(std::move(condition));
    std::string_view op;
    if (i + 1 < text.size() && text[i + 1] == '=') {
        op = text.substr(i, 2);
        i += 2;
    } else if (text[i] == '=') {
        op = text.substr(i, 1);
        ++i;
    }
    condition.op = operatorOf(op);
    skipBlanks();
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const size_t close = text.find(text[i], i + 1);
        const size_t end = close == std::string_view::npos ? text.size() : close;
        condition.value = std::string(text.substr(i + 1, end - i - 1));
        i = end < text.size() ? end + 1 : end;
    } else {
        const size_t close = std::min(text.find(']', i), text.size());
        std::string_view value = text.substr(i, close - i);
        while (!value.empty() && static_cast<unsigned char>(value.back()) <= 32)
            value.remove_suffix(1);
        condition.value = std::string(value);
        i = close;
    }
    return finish(std::move(condition));
}

// Given i at "(", the index just past the matching ")" (or the text's end).
size_t skipArgument(std::string_view text, size_t i)
{
    const size_t close = text::findClose(text, i + 1, '(', ')', false);
    return close < text.size() ? close + 1 : text.size();
}

// Browsers refuse :has() within the argument of another: such a selector
// matches nothing, which also keeps nested subtree searches from multiplying.
bool nestsHas(std::string_view text)
{
    size_t at = text.find(":has(");
    while (at != std::string_view::npos) {
        const size_t open = at + 4;
        const size_t end = skipArgument(text, open);
        if (text.substr(open, end - open).find(":has(") != std::string_view::npos)
            return true;
        at = text.find(":has(", end);
    }
    return false;
}

// Least recently used entries go first; the handed-out pointers own their
// selectors, so dropping an entry never invalidates one in use.
class SelectorCache
{
public:
    CompiledSelectorPtr get(std::string_view text)
    {
        if (const auto it = m_entries.find(text); it != m_entries.end()) {
            m_order.splice(m_order.begin(), m_order, it->second);
            return it->second->second;
        }
        auto compiled = std::make_shared<const CompiledSelector>(parseSelector(text));
        m_order.emplace_front(std::string(text), compiled);
        m_entries.emplace(m_order.front().first, m_order.begin());
        if (m_entries.size() > selectorCacheCapacity) {
            m_entries.erase(m_order.back().first);
            m_order.pop_back();
        }
        return compiled;
    }

    size_t size() const { return m_entries.size(); }

    void clear()
    {
        m_entries.clear();
        m_order.clear();
    }

private:
    using Entry = std::pair<std::string, CompiledSelectorPtr>;
    std::list<Entry> m_order;
    // Keys view the strings held by m_order.
    std::unordered_map<std::string_view, std::list<Entry>::iterator> m_entries;
};

SelectorCache& cache()
{
    static SelectorCache instance;
    return instance;
}

}

CompiledSelectorPtr compileSelector(std::string_view text)
{
    return cache().get(text);
}

size_t selectorCacheSize()
{
    return cache().size();
}

void clearSelectorCache()
{
    cache().clear();
}

Compound parseCompound(std::string_view text)
{
    Compound compound;
    if (text.empty())
        return compound;
    size_t i = 0;
    if (text[0] == '*')
        i = 1;
    else if (isLetter(text[0])) {
        i = text::readName(text, 0);
        compound.tag = text::lower(text.substr(0, i));
    }
    while (i < text.size()) {
        const char c = text[i];
        if (c == '.' || c == '#') {
            const size_t end = text::readName(text, i + 1);
            std::string name(text.substr(i + 1, end - i - 1));
            if (c == '#')
                compound.id = std::move(name);
            else if (!name.empty())
                compound.classes.push_back(std::move(name));
            i = end;
        } else if (c == '[') {
            i = readAttribute(text, i + 1, compound);
        } else if (c == ':') {
            size_t end = text::readName(text, i + 1);
            if (end < text.size() && text[end] == '(')
                end = skipArgument(text, end);
            compound.pseudoClasses.emplace_back(text.substr(i + 1, end - i - 1));
            i = end;
        } else
            ++i;
    }
    return compound;
}

CompiledSelector parseSelector(std::string_view text)
{
    if (nestsHas(text))
        return {};
    std::vector<std::string_view> tokens;
    int parens = 0, brackets = 0;
    size_t start = 0;
    auto flush = [&](size_t end) {
        if (end > start)
            tokens.push_back(text.substr(start, end - start));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(')
            ++parens;
        else if (c == ')')
            --parens;
        else if (c == '[')
            ++brackets;
        else if (c == ']')
            --brackets;
        else if (parens == 0 && brackets == 0) {
            if (c == '>' || c == '+' || c == '~') {
                flush(i);
                tokens.push_back(text.substr(i, 1));
                start = i + 1;
            } else if (isBlank(c)) {
                flush(i);
                start = i + 1;
            }
        }
    }
    flush(text.size());

    CompiledSelector compiled;
    Combinator pending = Combinator::Descendant;
    for (const auto& token : tokens) {
        if (token == ">")
            pending = Combinator::Child;
        else if (token == "+")
            pending = Combinator::Adjacent;
        else if (token == "~")
            pending = Combinator::Sibling;
        else {
            compiled.push_back(parseCompound(token));
            compiled.back().combinator = pending;
            pending = Combinator::Descendant;
        }
    }
    if (compiled.size() > maxCompounds) {
        g_logger.warning("CSS selector of {} compounds refused: at most {} are matched", compiled.size(), maxCompounds);
        return {};
    }
    // Reversed, each compound's combinator names its relation to the next one.
    std::reverse(compiled.begin(), compiled.end());
    return compiled;
}

}
