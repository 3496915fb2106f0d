#include "ui/html/htmlnode.h"


namespace {

bool isRawTag(const std::string& tag)
{
    return tag == "script" || tag == "style";
}

void appendEscapedText(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c; break;
        }
    }
}

void appendEscapedValue(std::string& out, std::string_view value)
{
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
}

void appendOwnText(std::string& out, const HtmlNode& element)
{
    if (isRawTag(element.tag))
        out += element.text;
    else
        appendEscapedText(out, element.text);
}

// Written without recursion: a frame either opens a node or closes an element.
void write(const HtmlNode& top, bool withChildren, std::string& out)
{
    struct Frame
    {
        const HtmlNode* node;
        bool close;
        bool deep;
    };
    std::vector<Frame> stack{ { &top, false, withChildren } };
    auto pushChildren = [&stack](const HtmlNode& node, bool deep) {
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            stack.push_back({ it->get(), false, deep });
    };
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        const HtmlNode& node = *frame.node;
        if (frame.close) {
            appendOwnText(out, node);
            out += "</" + node.tag + ">";
            continue;
        }
        switch (node.type) {
            case HtmlNodeType::Text:
                if (node.isExpression) {
                    out += "{{";
                    appendEscapedText(out, node.text);
                    out += "}}";
                } else
                    appendEscapedText(out, node.text);
                break;
            case HtmlNodeType::Comment: out += "<!--" + node.text + "-->"; break;
            case HtmlNodeType::Declaration: out += "<!" + node.text + ">"; break;
            case HtmlNodeType::Element:
                if (node.tag == "root") {
                    pushChildren(node, frame.deep);
                    break;
                }
                out += "<" + node.tag;
                for (const auto& [name, value] : node.attributes) {
                    out += " " + name;
                    if (!value.empty()) {
                        out += "=\"";
                        appendEscapedValue(out, value);
                        out += "\"";
                    }
                }
                if (node.children.empty() && node.text.empty()) {
                    out += " />";
                    break;
                }
                out += ">";
                stack.push_back({ &node, true, false });
                if (frame.deep)
                    pushChildren(node, true);
                break;
        }
    }
}

}

std::string HtmlNode::toHtml(bool withChildren) const
{
    std::string out;
    write(*this, withChildren, out);
    return out;
}

std::string HtmlNode::innerHTML() const
{
    if (!isElement())
        return outerHTML();
    std::string out;
    for (const auto& child : children)
        write(*child, true, out);
    appendOwnText(out, *this);
    return out;
}
