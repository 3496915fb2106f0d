#include "ui/html/htmlparser.h"

#include <array>
#include <deque>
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

HtmlNodePtr makeNode(HtmlNodeType type, std::string text = {})
{
    auto node = std::make_shared<HtmlNode>();
    node->type = type;
    node->text = std::move(text);
    return node;
}

class HtmlParser
{
public:
    explicit HtmlParser(std::string_view input) : m_in(input)
    {
        m_root = std::make_shared<HtmlNode>();
        m_root->tag = "root";
        m_open.push_back(m_root);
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
        insertHeldBack();
        return m_root;
    }

private:
    const HtmlNodePtr& current() const { return m_open.back(); }

    void attach(const HtmlNodePtr& node)
    {
        const HtmlNodePtr& parent = current();
        if (node->isText() && !node->isExpression && !parent->children.empty()) {
            const HtmlNodePtr& last = parent->children.back();
            if (last->isText() && !last->isExpression) {
                last->text += node->text;
                return;
            }
        }
        if (!parent->children.empty()) {
            node->previousSibling = parent->children.back();
            parent->children.back()->nextSibling = node;
        }
        node->parent = parent;
        parent->children.push_back(node);
        if (node->isElement())
            m_root->indexElement(node);
    }

    void readDelimited(HtmlNodeType type, size_t openLength, std::string_view close)
    {
        const size_t start = m_pos + openLength;
        const size_t end = m_in.find(close, start);
        if (end == std::string_view::npos) {
            attach(makeNode(type, std::string(m_in.substr(start))));
            m_pos = m_in.size();
            return;
        }
        attach(makeNode(type, std::string(m_in.substr(start, end - start))));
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
            const HtmlNodePtr top = m_open.back();
            m_open.pop_back();
            if (top->isElement() && top->tag == name)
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

    TagEnd readAttributes(size_t& pos, HtmlNode& element) const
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
            std::string decoded = decodeHtmlEntities(value);
            if (name == "class") {
                size_t i = 0;
                while (i < decoded.size()) {
                    while (i < decoded.size() && isSpace(decoded[i]))
                        ++i;
                    const size_t start = i;
                    while (i < decoded.size() && !isSpace(decoded[i]))
                        ++i;
                    if (i > start)
                        element.classes.emplace_back(decoded, start, i - start);
                }
            }
            element.attributes.insert_or_assign(std::move(name), std::move(decoded));
        }
    }

    void readStartTag()
    {
        size_t pos = m_pos + 1;
        std::string name = readName(pos, isTagNameChar);
        for (int closed = 0; closed < 32 && m_open.size() > 1 && impliesEnd(current()->tag, name); ++closed)
            m_open.pop_back();

        auto element = std::make_shared<HtmlNode>();
        element->tag = std::move(name);
        const TagEnd end = readAttributes(pos, *element);
        m_pos = pos;

        const bool isVoidTag = isVoid(element->tag);
        if (end == TagEnd::SelfClose || (isVoidTag && end != TagEnd::SelfClose)) {
            attach(element);
            return;
        }
        if (element->tag == "script" || element->tag == "style") {
            readRawContent(*element);
            if (current() == m_root)
                attach(element);
            else
                m_heldBack.push_back(std::move(element));
            return;
        }
        attach(element);
        m_open.push_back(std::move(element));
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
        const std::string decoded = decodeHtmlEntities(m_in.substr(m_pos, end - m_pos));
        m_pos = end;
        if (decoded.empty())
            return;
        if (isRawContent(current()->tag)) {
            current()->text += decoded;
            return;
        }
        const std::string_view text = decoded;
        size_t at = 0;
        while (true) {
            const size_t open = text.find("{{", at);
            if (open == std::string_view::npos)
                break;
            const size_t close = text.find("}}", open + 2);
            if (close == std::string_view::npos)
                break;
            addText(text.substr(at, open - at));
            const std::string_view expression = trimControl(text.substr(open + 2, close - open - 2));
            if (!expression.empty()) {
                auto node = makeNode(HtmlNodeType::Text, std::string(expression));
                node->isExpression = true;
                attach(node);
            }
            at = close + 2;
        }
        addText(text.substr(at));
    }

    void addText(std::string_view piece)
    {
        if (piece.empty())
            return;
        if (allSpace(piece)) {
            const HtmlNodePtr& parent = current();
            if (!parent->children.empty()) {
                const HtmlNodePtr& last = parent->children.back();
                if (last->isText() && !last->isExpression)
                    last->text += piece;
            }
            return;
        }
        attach(makeNode(HtmlNodeType::Text, std::string(piece)));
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
            m_root->indexElement(node);
    }

    std::string_view m_in;
    size_t m_pos{ 0 };
    HtmlNodePtr m_root;
    std::deque<HtmlNodePtr> m_open;
    std::vector<HtmlNodePtr> m_heldBack;
};

}

HtmlNodePtr parseHtml(std::string_view text)
{
    return HtmlParser(text).run();
}
