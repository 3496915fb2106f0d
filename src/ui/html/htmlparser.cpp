#include "ui/html/htmlparser.h"

#include "ui/html/htmlindexbuilder.h"
#include "ui/html/htmlnodearena.h"
#include "ui/html/scratchlist.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isTagNameChar(char c)
{
    return isAlnum(c) || c == '-' || c == ':' || c == '_';
}

bool isAttrNameChar(char c)
{
    switch (c) {
        case '#': case '(': case ')': case '*': case '-': case '.':
        case ':': case '[': case ']': case '_': case '@':
            return true;
        default:
            return isAlnum(c);
    }
}

template<size_t N>
bool inSet(const std::array<std::string_view, N>& set, std::string_view tag)
{
    for (const auto& item : set)
        if (item == tag)
            return true;
    return false;
}

// Small fixed sets: a linear scan over short views beats hashing here.
constexpr std::array<std::string_view, 13> voidElements{ "area", "base", "br", "col", "embed", "hr", "img",
                                                         "input", "link", "meta", "source", "track", "wbr" };
constexpr std::array<std::string_view, 29> blockElements{
    "address", "article", "aside", "blockquote", "div", "dl", "fieldset", "figcaption", "figure", "footer",
    "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr",
    "main", "menu", "nav", "ol", "p", "pre", "section", "table", "ul"
};
constexpr std::array<std::string_view, 5> rawContentElements{ "script", "style", "title", "textarea", "option" };

bool isVoid(std::string_view tag) { return inSet(voidElements, tag); }
bool isBlock(std::string_view tag) { return inSet(blockElements, tag); }
bool isRawContent(std::string_view tag) { return inSet(rawContentElements, tag); }

bool impliesEnd(std::string_view open, std::string_view tag)
{
    if (open == "p")
        return isBlock(tag);
    if (open == "li")
        return tag == "li";
    if (open == "dt" || open == "dd")
        return tag == "dt" || tag == "dd";
    if (open == "tr")
        return tag == "tr" || tag == "tbody" || tag == "thead" || tag == "tfoot";
    if (open == "th" || open == "td")
        return tag == "th" || tag == "td";
    if (open == "option")
        return tag == "option" || tag == "optgroup";
    if (open == "optgroup")
        return tag == "optgroup";
    return false;
}

bool allSpace(std::string_view text)
{
    for (char c : text)
        if (!isSpace(c))
            return false;
    return true;
}

std::string_view trimControl(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

// Splits a class attribute at white space into the element's class list.
void appendClasses(std::string_view value, std::vector<std::string>& out)
{
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && isSpace(value[i]))
            ++i;
        const size_t start = i;
        while (i < value.size() && !isSpace(value[i]))
            ++i;
        if (i > start)
            out.emplace_back(value.substr(start, i - start));
    }
}

// An open element; its children collect in the shared child list from base
// on and move into its own list, sized once, when it closes.
struct OpenElement
{
    HtmlNodePtr node;
    size_t base;
};

// Working lists of a parse, kept per thread so that a parse allocates only
// what its tree keeps. Lists grown far by a large page are released again.
struct ParseScratch
{
    std::deque<OpenElement> open;
    std::vector<HtmlNodePtr> children;
    std::vector<HtmlNodePtr> heldBack;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::string> classes;
    std::string decoded;
    HtmlIndexBuilder index;
    bool inUse{ false };

    void reset()
    {
        open.clear();
        resetScratchList(children, 4096);
        resetScratchList(heldBack, 256);
        resetScratchList(attributes, 64);
        resetScratchList(classes, 64);
        if (decoded.capacity() > 65536)
            std::string().swap(decoded);
        index.reset();
    }
};

class HtmlParser
{
public:
    // Markup spends some twenty bytes per node and one index entry per
    // element and class; the estimates only size the first allocations.
    HtmlParser(std::string_view input, ParseScratch& scratch)
        : m_in(input), m_arena(input.size() / 20), m_scratch(scratch)
    {
        m_index.reserve(input.size() / 16);
        m_root = m_arena.makeNode();
        m_root->tag = "root";
        m_open.push_back({ m_root, 0 });
    }

    HtmlNodePtr run()
    {
        while (m_pos < m_in.size()) {
            if (m_in[m_pos] != '<')
                readText();
            else if (m_in.size() - m_pos >= 4 && m_in.compare(m_pos, 4, "<!--") == 0)
                readDelimited(HtmlNodeType::Comment, 4, "-->");
            else if (m_in.size() - m_pos >= 3 && m_in[m_pos + 1] == '!')
                readDelimited(HtmlNodeType::Declaration, 2, ">");
            else if (m_in.size() - m_pos >= 2 && m_in[m_pos + 1] == '/')
                readEndTag();
            else
                readStartTag();
        }
        while (m_open.size() > 1)
            closeTop();
        takeChildren(*m_root, 0);
        insertHeldBack();
        m_index.storeInto(*m_root);
        return m_root;
    }

private:
    const HtmlNodePtr& current() const { return m_open.back().node; }

    HtmlNode* lastChild() const
    {
        return m_children.size() > m_open.back().base ? m_children.back().get() : nullptr;
    }

    void takeChildren(HtmlNode& element, size_t base)
    {
        element.children.reserve(element.children.size() + m_children.size() - base);
        for (size_t i = base; i < m_children.size(); ++i)
            element.children.push_back(std::move(m_children[i]));
        m_children.resize(base);
    }

    void closeTop()
    {
        OpenElement& top = m_open.back();
        takeChildren(*top.node, top.base);
        m_open.pop_back();
    }

    HtmlNodePtr makeNode(HtmlNodeType type, std::string_view text)
    {
        HtmlNodePtr node = m_arena.makeNode();
        node->type = type;
        node->text.assign(text);
        return node;
    }

    void attach(HtmlNodePtr node)
    {
        HtmlNode* last = lastChild();
        if (last) {
            node->previousSibling = m_children.back();
            last->nextSibling = node;
        }
        node->parent = current();
        if (node->isElement())
            m_index.add(node);
        m_children.push_back(std::move(node));
    }

    void readDelimited(HtmlNodeType type, size_t openLength, std::string_view close)
    {
        const size_t start = m_pos + openLength;
        const size_t end = m_in.find(close, start);
        if (end == std::string_view::npos) {
            attach(makeNode(type, m_in.substr(start)));
            m_pos = m_in.size();
            return;
        }
        attach(makeNode(type, m_in.substr(start, end - start)));
        m_pos = end + close.size();
    }

    std::string readName(size_t& pos, bool (*accepts)(char)) const
    {
        const size_t start = pos;
        while (pos < m_in.size() && accepts(m_in[pos]))
            ++pos;
        return foldHtmlName(m_in.substr(start, pos - start));
    }

    void readEndTag()
    {
        size_t pos = m_pos + 2;
        const std::string name = readName(pos, isTagNameChar);
        const size_t close = m_in.find('>', pos);
        m_pos = close == std::string_view::npos ? m_in.size() : close + 1;
        while (m_open.size() > 1) {
            const bool matches = current()->isElement() && current()->tag == name;
            closeTop();
            if (matches)
                break;
        }
    }

    void skipSpace(size_t& pos) const
    {
        while (pos < m_in.size() && isSpace(m_in[pos]))
            ++pos;
    }

    void readAttributeValue(size_t& pos, std::string_view& value) const
    {
        const char quote = m_in[pos];
        if (quote == '"' || quote == '\'') {
            const size_t end = m_in.find(quote, pos + 1);
            if (end == std::string_view::npos) {
                value = m_in.substr(pos + 1);
                pos = m_in.size();
            } else {
                value = m_in.substr(pos + 1, end - pos - 1);
                pos = end + 1;
            }
            return;
        }
        const size_t start = pos;
        while (pos < m_in.size() && !isSpace(m_in[pos]) && m_in[pos] != '/' && m_in[pos] != '>')
            ++pos;
        value = m_in.substr(start, pos - start);
    }

    enum class TagEnd { Input, SelfClose, Close };

    TagEnd readAttributes(size_t& pos)
    {
        while (true) {
            skipSpace(pos);
            if (pos >= m_in.size())
                return TagEnd::Input;
            if (m_in[pos] == '>') {
                ++pos;
                return TagEnd::Close;
            }
            if (m_in[pos] == '/' && pos + 1 < m_in.size() && m_in[pos + 1] == '>') {
                pos += 2;
                return TagEnd::SelfClose;
            }
            std::string name = readName(pos, isAttrNameChar);
            if (name.empty()) {
                ++pos;
                continue;
            }
            skipSpace(pos);
            std::string_view value;
            if (pos < m_in.size() && m_in[pos] == '=') {
                ++pos;
                skipSpace(pos);
                if (pos < m_in.size())
                    readAttributeValue(pos, value);
            }
            auto& attribute = m_attributes.emplace_back(std::move(name), std::string());
            appendDecodedHtml(value, attribute.second);
            if (attribute.first == "class")
                appendClasses(attribute.second, m_classes);
        }
    }

    // Moves the attributes read into the element, each list allocated once;
    // a repeated name keeps its last value.
    void storeAttributes(HtmlNode& element)
    {
        if (!m_classes.empty()) {
            element.classes.reserve(m_classes.size());
            for (auto& name : m_classes)
                element.classes.push_back(std::move(name));
            m_classes.clear();
        }
        if (m_attributes.empty())
            return;
        const auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (m_attributes.size() <= 16) {
            // Insertion sort: stable, and without the buffer a stable sort takes.
            for (size_t i = 1; i < m_attributes.size(); ++i)
                for (size_t j = i; j > 0 && byName(m_attributes[j], m_attributes[j - 1]); --j)
                    std::swap(m_attributes[j], m_attributes[j - 1]);
        } else
            std::stable_sort(m_attributes.begin(), m_attributes.end(), byName);
        // Repeated names are rare: room for all of them costs less than a count.
        HtmlNode::AttributeMap::sequence_type sequence;
        sequence.reserve(m_attributes.size());
        for (size_t i = 0; i < m_attributes.size(); ++i)
            if (i + 1 == m_attributes.size() || m_attributes[i].first != m_attributes[i + 1].first)
                sequence.emplace_back(std::move(m_attributes[i].first), std::move(m_attributes[i].second));
        m_attributes.clear();
        element.attributes.adopt_sequence(boost::container::ordered_unique_range, std::move(sequence));
    }

    void readStartTag()
    {
        size_t pos = m_pos + 1;
        std::string name = readName(pos, isTagNameChar);
        for (int closed = 0; closed < 32 && m_open.size() > 1 && impliesEnd(current()->tag, name); ++closed)
            closeTop();

        HtmlNodePtr element = m_arena.makeNode();
        element->tag = std::move(name);
        const TagEnd end = readAttributes(pos);
        storeAttributes(*element);
        m_pos = pos;

        const bool isVoidTag = isVoid(element->tag);
        if (end == TagEnd::SelfClose || (isVoidTag && end != TagEnd::SelfClose)) {
            attach(std::move(element));
            return;
        }
        if (element->tag == "script" || element->tag == "style") {
            readRawContent(*element);
            if (current() == m_root)
                attach(std::move(element));
            else
                m_heldBack.push_back(std::move(element));
            return;
        }
        const size_t base = m_children.size() + 1;
        HtmlNodePtr open = element;
        attach(std::move(element));
        m_open.push_back({ std::move(open), base });
    }

    void readRawContent(HtmlNode& element)
    {
        const std::string close = "</" + element.tag + ">";
        const size_t end = m_in.find(close, m_pos);
        if (end == std::string_view::npos) {
            element.text.assign(m_in.substr(m_pos));
            m_pos = m_in.size();
            return;
        }
        element.text.assign(m_in.substr(m_pos, end - m_pos));
        m_pos = end + close.size();
    }

    void readText()
    {
        const size_t next = m_in.find('<', m_pos);
        const size_t end = next == std::string_view::npos ? m_in.size() : next;
        const std::string_view run = m_in.substr(m_pos, end - m_pos);
        m_pos = end;
        // Most runs hold no reference and are read in place.
        std::string_view text = run;
        if (run.find('&') != std::string_view::npos) {
            m_decoded.clear();
            appendDecodedHtml(run, m_decoded);
            text = m_decoded;
        }
        if (text.empty())
            return;
        if (isRawContent(current()->tag)) {
            current()->text += text;
            return;
        }
        size_t at = 0;
        while (true) {
            const size_t open = text.find("{{", at);
            if (open == std::string_view::npos)
                break;
            const size_t close = text.find("}}", open + 2);
            addText(text.substr(at, open - at));
            // An unclosed "{{" and what follows it is a piece of its own.
            if (close == std::string_view::npos) {
                at = open;
                break;
            }
            const std::string_view expression = trimControl(text.substr(open + 2, close - open - 2));
            if (!expression.empty()) {
                HtmlNodePtr node = makeNode(HtmlNodeType::Text, expression);
                node->isExpression = true;
                attach(std::move(node));
            }
            at = close + 2;
        }
        addText(text.substr(at));
    }

    void addText(std::string_view piece)
    {
        if (piece.empty())
            return;
        HtmlNode* last = lastChild();
        // Text after text joins it; space alone starts no node.
        if (last && last->isText() && !last->isExpression) {
            last->text += piece;
            return;
        }
        if (!allSpace(piece))
            attach(makeNode(HtmlNodeType::Text, piece));
    }

    void insertHeldBack()
    {
        if (m_heldBack.empty())
            return;
        auto& kids = m_root->children;
        HtmlNodePtr following = kids.empty() ? nullptr : kids.front();
        for (auto it = m_heldBack.rbegin(); it != m_heldBack.rend(); ++it) {
            const HtmlNodePtr& node = *it;
            node->parent = m_root;
            node->nextSibling = following;
            if (following)
                following->previousSibling = node;
            following = node;
        }
        kids.insert(kids.begin(), m_heldBack.begin(), m_heldBack.end());
        for (const auto& node : m_heldBack)
            m_index.add(node);
    }

    std::string_view m_in;
    size_t m_pos{ 0 };
    HtmlNodeArena m_arena;
    ParseScratch& m_scratch;
    HtmlIndexBuilder& m_index{ m_scratch.index };
    HtmlNodePtr m_root;
    std::deque<OpenElement>& m_open{ m_scratch.open };
    // The children of every open element, innermost last.
    std::vector<HtmlNodePtr>& m_children{ m_scratch.children };
    std::vector<HtmlNodePtr>& m_heldBack{ m_scratch.heldBack };
    std::vector<std::pair<std::string, std::string>>& m_attributes{ m_scratch.attributes };
    std::vector<std::string>& m_classes{ m_scratch.classes };
    std::string& m_decoded{ m_scratch.decoded };
};

}

HtmlNodePtr parseHtml(std::string_view text)
{
    thread_local ParseScratch shared;
    // A parse never starts another one, but a fresh set keeps that harmless.
    std::optional<ParseScratch> own;
    ParseScratch& scratch = shared.inUse ? own.emplace() : shared;
    scratch.inUse = true;
    struct Release
    {
        ParseScratch& scratch;
        ~Release()
        {
            scratch.reset();
            scratch.inUse = false;
        }
    } release{ scratch };
    return HtmlParser(text, scratch).run();
}
