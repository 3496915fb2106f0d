#include "ui/html/cssmatcher.h"

#include "ui/html/cssmatchmemo.h"
#include "ui/html/cssquery.h"
#include "ui/html/htmlnode.h"

#include <boost/container/small_vector.hpp>

#include <optional>
#include <utility>

namespace css {

namespace {

thread_local const HtmlNode* currentScope = nullptr;
thread_local QueryScope* currentQuery = nullptr;

// not(), is(), where() and has() compile and match their arguments; nesting
// deeper than this matches nothing instead of exhausting the stack.
constexpr int maxFunctionalDepth = 64;
thread_local int functionalDepth = 0;
// Set when an evaluation went past the limit: every level above it then
// fails too, whatever negations stand between.
thread_local bool tooDeep = false;

class DepthGuard
{
public:
    DepthGuard()
    {
        if (++functionalDepth == 1)
            tooDeep = false;
        if (functionalDepth > maxFunctionalDepth)
            tooDeep = true;
    }
    ~DepthGuard() { --functionalDepth; }
    // The result of the level, false once the limit was passed below it.
    bool result(bool holds) const { return holds && !tooDeep; }
    bool exceeded() const { return tooDeep; }
};

HtmlNodePtr parentOf(const HtmlNode* node)
{
    return node->parent.lock();
}

HtmlNodePtr previousElement(const HtmlNode* node)
{
    HtmlNodePtr sibling = node->previousSibling.lock();
    while (sibling && !sibling->isElement())
        sibling = sibling->previousSibling.lock();
    return sibling;
}

bool containsWord(std::string_view text, std::string_view word)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32)
            ++i;
        const size_t start = i;
        while (i < text.size() && static_cast<unsigned char>(text[i]) > 32)
            ++i;
        if (i > start && text.substr(start, i - start) == word)
            return true;
    }
    return false;
}

bool attributeHolds(const HtmlNode* node, const AttributeCondition& condition)
{
    if (condition.op == AttributeOp::Exists)
        return node->hasAttr(condition.name);
    const auto it = node->attributes.find(condition.name);
    const std::string_view value = it == node->attributes.end() ? std::string_view() : std::string_view(it->second);
    const std::string_view wanted = condition.value;
    switch (condition.op) {
        case AttributeOp::Equals: return value == wanted;
        case AttributeOp::Includes: return !wanted.empty() && containsWord(value, wanted);
        case AttributeOp::Prefix: return value.starts_with(wanted);
        case AttributeOp::Suffix: return value.ends_with(wanted);
        case AttributeOp::Substring: return value.find(wanted) != std::string_view::npos;
        case AttributeOp::DashMatch:
            return value == wanted || (value.size() > wanted.size() && value.starts_with(wanted) && value[wanted.size()] == '-');
        default: return false;
    }
}

bool isNodeKeyword(std::string_view text)
{
    return text == "node-all" || text == "all-node" || text == "nodes";
}

bool isTrueFlag(const std::string& value)
{
    return value == "true" || value == "1";
}

bool isDisabled(const HtmlNode* node)
{
    return node->hasAttr("disabled") || isTrueFlag(node->getAttr("aria-disabled"));
}

struct ElementCounts
{
    int32_t elements{ 0 };
    int32_t sameTag{ 0 };
};

ElementCounts countSiblings(const HtmlNode& parent, const std::string& tag)
{
    ElementCounts counts;
    for (const auto& child : parent.children) {
        if (!child->isElement())
            continue;
        ++counts.elements;
        if (child->tag == tag)
            ++counts.sameTag;
    }
    return counts;
}

const HtmlNode* firstElement(const HtmlNode& parent, const std::string* tag)
{
    for (const auto& child : parent.children)
        if (child->isElement() && (!tag || child->tag == *tag))
            return child.get();
    return nullptr;
}

const HtmlNode* lastElement(const HtmlNode& parent, const std::string* tag)
{
    for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it)
        if ((*it)->isElement() && (!tag || (*it)->tag == *tag))
            return it->get();
    return nullptr;
}

bool focusWithin(const HtmlNode* node)
{
    std::vector<const HtmlNode*> stack{ node };
    while (!stack.empty()) {
        const HtmlNode* current = stack.back();
        stack.pop_back();
        if (current->focused)
            return true;
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it)
            if ((*it)->isElement())
                stack.push_back(it->get());
    }
    return false;
}

bool isEmptyNode(const HtmlNode* node)
{
    for (const auto& child : node->children) {
        if (child->isElement())
            return false;
        if (child->isText() && !child->text.empty())
            return false;
    }
    return true;
}

// The argument of "name(...)" when the text has exactly that form.
std::optional<std::string_view> functionalArgument(std::string_view text, std::string_view name)
{
    if (text.size() < name.size() + 2 || !text.starts_with(name) || text[name.size()] != '(' || text.back() != ')')
        return std::nullopt;
    return text.substr(name.size() + 1, text.size() - name.size() - 2);
}

// True when the subject compound of some part of the list holds.
bool subjectOfAnyPart(const HtmlNode* node, std::string_view list)
{
    bool holds = false;
    forEachSelectorPart(list, [&](std::string_view part) {
        const CompiledSelectorPtr compiled = compileSelector(part);
        holds = !compiled->empty() && matchesCompound(node, compiled->front());
        return !holds;
    });
    return holds;
}

// Without a query every call searches the subtree; within one, a subtree
// searched to its end without a match is remembered for all its elements and
// a match for the elements between it and the node asked about.
bool hasDescendant(const HtmlNode* node, std::string_view argument)
{
    const CompiledSelectorPtr compiled = compileSelector(argument);
    if (compiled->empty())
        return false;
    MatchMemo* memo = currentQuery ? &currentQuery->memo() : nullptr;
    if (memo) {
        memo->keep(compiled);
        if (const auto known = memo->find(compiled.get(), node, 0, MatchMemo::Kind::Has))
            return *known;
    }
    std::vector<const HtmlNode*> stack;
    std::vector<const HtmlNode*> searched;
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        const HtmlNode* current = stack.back();
        stack.pop_back();
        if (!current->isElement())
            continue;
        const auto known = memo ? memo->find(compiled.get(), current, 0, MatchMemo::Kind::Has) : std::nullopt;
        if ((known && *known) || matches(current, *compiled)) {
            if (memo)
                for (HtmlNodePtr up = current->parent.lock(); up; up = up->parent.lock()) {
                    memo->store(compiled.get(), up.get(), 0, MatchMemo::Kind::Has, true);
                    if (up.get() == node)
                        break;
                }
            return true;
        }
        if (memo) {
            searched.push_back(current);
            if (known)
                continue;
        }
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it)
            stack.push_back(it->get());
    }
    if (memo) {
        memo->store(compiled.get(), node, 0, MatchMemo::Kind::Has, false);
        for (const HtmlNode* element : searched)
            memo->store(compiled.get(), element, 0, MatchMemo::Kind::Has, false);
    }
    return false;
}

std::optional<int64_t> readInteger(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    const size_t digits = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (i == digits)
        return std::nullopt;
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return value;
}

}

const HtmlNode* queryScope()
{
    return currentScope;
}

QueryScope::QueryScope(const HtmlNode* node) : m_previous(currentScope), m_previousQuery(currentQuery)
{
    currentScope = node;
    currentQuery = this;
}

QueryScope::~QueryScope()
{
    currentScope = m_previous;
    currentQuery = m_previousQuery;
}

MatchMemo& QueryScope::memo()
{
    if (!m_memo)
        m_memo = std::make_unique<MatchMemo>();
    return *m_memo;
}

bool nthMatches(int64_t position, std::string_view argument)
{
    std::string text;
    for (char c : argument) {
        if (static_cast<unsigned char>(c) <= 32)
            continue;
        text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (text == "odd")
        return position % 2 != 0;
    if (text == "even")
        return position % 2 == 0;
    const size_t n = text.find('n');
    if (n == std::string::npos) {
        const auto value = readInteger(text);
        return value && position == *value;
    }
    const std::string_view a = std::string_view(text).substr(0, n);
    const std::string_view b = std::string_view(text).substr(n + 1);
    int64_t step = 0;
    int64_t offset = 0;
    if (a.empty() || a == "+" || a == "-") {
        if (b.empty())
            return a == "-" ? position <= 0 : position >= 0;
        step = a == "-" ? -1 : 1;
        const auto value = readInteger(b);
        if (!value)
            return false;
        offset = *value;
    } else {
        const auto value = readInteger(a);
        if (!value)
            return false;
        step = *value;
        if (!b.empty()) {
            const auto bValue = readInteger(b);
            if (!bValue)
                return false;
            offset = *bValue;
        }
    }
    // 64 bits: p - b cannot overflow for 32-bit operands.
    const int64_t distance = position - offset;
    if (step == 0)
        return distance == 0;
    return distance % step == 0 && distance / step >= 0;
}

bool matchesPseudoClass(const HtmlNode* node, std::string_view text)
{
    if (isNodeKeyword(text))
        return true;
    if (text == "hover")
        return node->hovered;
    if (text == "focus" || text == "focus-visible")
        return node->focused;
    if (text == "active")
        return node->active;
    if (text == "focus-within")
        return focusWithin(node);
    if (text == "disabled")
        return isDisabled(node);
    if (text == "enabled")
        return !isDisabled(node);
    if (text == "checked")
        return isTrueFlag(node->getAttr("aria-checked")) || node->hasAttr("checked");
    if (text == "root")
        return !parentOf(node);
    if (text == "scope")
        return currentScope && currentScope == node;

    const HtmlNodePtr parent = parentOf(node);
    if (text == "first-child")
        return parent && firstElement(*parent, nullptr) == node;
    if (text == "last-child")
        return parent && lastElement(*parent, nullptr) == node;
    if (text == "only-child")
        return parent && countSiblings(*parent, node->tag).elements == 1;
    if (text == "only-of-type")
        return parent && countSiblings(*parent, node->tag).sameTag == 1;
    if (text == "empty")
        return isEmptyNode(node);
    if (const auto arg = functionalArgument(text, "nth-child"))
        return nthMatches(node->getElementIndex() + (parent ? 0 : 1), *arg);
    if (const auto arg = functionalArgument(text, "nth-last-child")) {
        if (!parent)
            return nthMatches(1, *arg);
        return nthMatches(int64_t(countSiblings(*parent, node->tag).elements) - node->getElementIndex() + 1, *arg);
    }
    if (text == "first-of-type")
        return parent && firstElement(*parent, &node->tag) == node;
    if (text == "last-of-type")
        return parent && lastElement(*parent, &node->tag) == node;
    if (const auto arg = functionalArgument(text, "nth-of-type"))
        return nthMatches(node->getTypeIndex() + (parent ? 0 : 1), *arg);
    if (const auto arg = functionalArgument(text, "nth-last-of-type")) {
        if (!parent)
            return nthMatches(1, *arg);
        return nthMatches(int64_t(countSiblings(*parent, node->tag).sameTag) - node->getTypeIndex() + 1, *arg);
    }
    if (const auto arg = functionalArgument(text, "not")) {
        const DepthGuard guard;
        return !guard.exceeded() && guard.result(!subjectOfAnyPart(node, *arg));
    }
    if (auto arg = functionalArgument(text, "is"); arg || (arg = functionalArgument(text, "where"))) {
        const DepthGuard guard;
        return !guard.exceeded() && guard.result(subjectOfAnyPart(node, *arg));
    }
    if (const auto arg = functionalArgument(text, "has")) {
        const DepthGuard guard;
        return !guard.exceeded() && guard.result(hasDescendant(node, *arg));
    }
    return true;
}

bool matchesCompound(const HtmlNode* node, const Compound& compound)
{
    if (!node)
        return false;
    bool keyword = false;
    for (const auto& pseudo : compound.pseudoClasses)
        if (isNodeKeyword(pseudo))
            keyword = true;
    if (!node->isElement()) {
        if (!keyword || !node->isText())
            return false;
        return (compound.tag.empty() || compound.tag == "*") && compound.id.empty() && compound.classes.empty() &&
               compound.attributes.empty();
    }
    if (!compound.tag.empty() && compound.tag != "*" && compound.tag != node->tag)
        return false;
    if (!compound.id.empty()) {
        const auto it = node->attributes.find("id");
        if (it == node->attributes.end() || it->second != compound.id)
            return false;
    }
    for (const auto& name : compound.classes) {
        bool found = false;
        for (const auto& own : node->classes)
            if (own == name) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    for (const auto& condition : compound.attributes)
        if (!attributeHolds(node, condition))
            return false;
    for (const auto& pseudo : compound.pseudoClasses)
        if (!matchesPseudoClass(node, pseudo))
            return false;
    return true;
}

namespace {

// A search that has gone back to a choice point this often starts again
// remembering what it found; below it, remembering costs more than trying
// again.
constexpr size_t remembersAfter = 32;

enum class Search { Matched, Failed, TooLong };

HtmlNodePtr nextInChain(const HtmlNode* node, Combinator combinator)
{
    return combinator == Combinator::Descendant || combinator == Combinator::Child ? parentOf(node)
                                                                                    : previousElement(node);
}

// Depth-first search over the combinators with an explicit stack of choice
// points (descendant and sibling combinators try several nodes).
Search quickSearch(const HtmlNode* start, const CompiledSelector& selector, size_t index)
{
    struct Choice
    {
        HtmlNodePtr next;
        size_t index;
        Combinator combinator;
    };
    boost::container::small_vector<Choice, 8> choices;
    HtmlNodePtr held; // keeps the current node alive when it came from a lock()
    const HtmlNode* node = start;
    size_t i = index;
    size_t resumed = 0;
    while (true) {
        if (node && i < selector.size() && matchesCompound(node, selector[i])) {
            if (i + 1 == selector.size())
                return Search::Matched;
            const Combinator combinator = selector[i].combinator;
            if (combinator == Combinator::Child || combinator == Combinator::Adjacent) {
                held = nextInChain(node, combinator);
                node = held.get();
                ++i;
                continue;
            }
            choices.push_back({ nextInChain(node, combinator), i + 1, combinator });
        }
        // Resume at the latest choice point that still has a node to try.
        while (!choices.empty() && !choices.back().next)
            choices.pop_back();
        if (choices.empty())
            return Search::Failed;
        if (++resumed == remembersAfter)
            return Search::TooLong;
        Choice& choice = choices.back();
        held = choice.next;
        node = held.get();
        i = choice.index;
        choice.next = nextInChain(node, choice.combinator);
    }
}

// The same search with every state's result remembered: whether compound i
// and the ones before it hold from a node, and whether some node of a
// descendant or sibling chain starting at a node does. Each is worked out
// once per memo, so a query over a page stays near linear in it whatever
// the combinators. Frames stand in for recursion, one per compound at most.
bool rememberingSearch(const HtmlNode* start, const CompiledSelector& selector, size_t index, MatchMemo& memo)
{
    using Kind = MatchMemo::Kind;
    struct Frame
    {
        HtmlNodePtr node;
        size_t i;
        HtmlNodePtr first; // where the chain started
        HtmlNodePtr cursor; // the chain's node being tried
    };
    const void* key = &selector;
    std::vector<Frame> frames;
    std::optional<bool> returned;
    auto open = [&](HtmlNodePtr node, size_t i) {
        if (const auto known = node ? memo.find(key, node.get(), i, Kind::State) : std::optional<bool>(false)) {
            returned = *known;
            return;
        }
        if (i >= selector.size() || !matchesCompound(node.get(), selector[i])) {
            memo.store(key, node.get(), i, Kind::State, false);
            returned = false;
            return;
        }
        if (i + 1 == selector.size()) {
            memo.store(key, node.get(), i, Kind::State, true);
            returned = true;
            return;
        }
        frames.push_back({ std::move(node), i, {}, {} });
        Frame& frame = frames.back();
        frame.first = frame.cursor = nextInChain(frame.node.get(), selector[i].combinator);
        returned.reset();
    };
    auto close = [&](bool holds) {
        Frame& frame = frames.back();
        const Combinator combinator = selector[frame.i].combinator;
        if (combinator == Combinator::Descendant || combinator == Combinator::Sibling) {
            // Every chain node up to the one that decided shares the answer.
            for (HtmlNodePtr node = frame.first; node && node != frame.cursor; node = nextInChain(node.get(), combinator))
                memo.store(key, node.get(), frame.i + 1, Kind::Chain, holds);
            if (frame.cursor)
                memo.store(key, frame.cursor.get(), frame.i + 1, Kind::Chain, holds);
        }
        memo.store(key, frame.node.get(), frame.i, Kind::State, holds);
        frames.pop_back();
        returned = holds;
    };

    open(std::const_pointer_cast<HtmlNode>(start->shared_from_this()), index);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        const Combinator combinator = selector[frame.i].combinator;
        const bool chain = combinator == Combinator::Descendant || combinator == Combinator::Sibling;
        if (returned) {
            // The answer of the state opened for the cursor.
            if (*returned || !chain || !frame.cursor) {
                close(*returned);
                continue;
            }
            frame.cursor = nextInChain(frame.cursor.get(), combinator);
            returned.reset();
        }
        if (!chain) {
            HtmlNodePtr next = frame.cursor;
            open(std::move(next), frame.i + 1);
            continue;
        }
        if (!frame.cursor) {
            close(false);
            continue;
        }
        if (const auto known = memo.find(key, frame.cursor.get(), frame.i + 1, Kind::Chain)) {
            close(*known);
            continue;
        }
        open(frame.cursor, frame.i + 1);
    }
    return returned.value_or(false);
}

}

bool matchesFrom(const HtmlNode* start, const CompiledSelector& selector, size_t index)
{
    const Search quick = quickSearch(start, selector, index);
    if (quick != Search::TooLong)
        return quick == Search::Matched;
    if (currentQuery)
        return rememberingSearch(start, selector, index, currentQuery->memo());
    MatchMemo memo;
    return rememberingSearch(start, selector, index, memo);
}

bool matches(const HtmlNode* node, const CompiledSelector& selector)
{
    if (!node || selector.empty())
        return false;
    return matchesFrom(node, selector, 0);
}

}
