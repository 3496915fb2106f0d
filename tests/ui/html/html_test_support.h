#pragma once

#include "ui/html/htmlnode.h"
#include "ui/html/htmlparser.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace htmltest {

// Stands in for the widget built for a node: counts html id assignments and
// hands out "html_" ids from its own counter.
class RecordingWidget final : public HtmlBoundWidget
{
public:
    explicit RecordingWidget(std::string id = {}) : htmlId(std::move(id)) {}
    void assignHtmlId() override
    {
        static int counter = 0;
        ++assignments;
        htmlId = "html_" + std::to_string(++counter);
    }
    std::string getHtmlId() const override { return htmlId; }

    int assignments{ 0 };
    std::string htmlId;
};

inline std::shared_ptr<RecordingWidget> bindWidget(HtmlNode& node, std::string id)
{
    auto widget = std::make_shared<RecordingWidget>(std::move(id));
    node.widget = widget;
    return widget;
}

// The parsed markup with a widget double per element whose html id is "html_"
// and its id attribute; elements with a "nowidget" attribute get none.
inline HtmlNodePtr boundDocument(const std::string& markup)
{
    auto root = parseHtml(markup);
    std::vector<HtmlNode*> stack{ root.get() };
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (node != root.get() && node->isElement() && !node->hasAttr("nowidget"))
            bindWidget(*node, "html_" + node->getAttr("id"));
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return root;
}

// One line per node, two blanks per level; the root itself is not written.
// Attributes are sorted so that dumps do not depend on hash order.
inline std::string dumpTree(const HtmlNodePtr& root)
{
    std::string out;
    std::vector<std::pair<const HtmlNode*, int>> stack;
    for (auto it = root->children.rbegin(); it != root->children.rend(); ++it)
        stack.emplace_back(it->get(), 0);
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        out.append(size_t(depth) * 2, ' ');
        switch (node->type) {
            case HtmlNodeType::Element: {
                out += "<" + node->tag;
                std::vector<std::pair<std::string, std::string>> attrs(node->attributes.begin(), node->attributes.end());
                std::sort(attrs.begin(), attrs.end());
                for (const auto& [name, value] : attrs)
                    out += " " + name + "=\"" + value + "\"";
                out += ">";
                if (!node->text.empty())
                    out += " text=\"" + node->text + "\"";
                break;
            }
            case HtmlNodeType::Text:
                out += node->isExpression ? "{{" + node->text + "}}" : "\"" + node->text + "\"";
                break;
            case HtmlNodeType::Comment: out += "<!--" + node->text + "-->"; break;
            case HtmlNodeType::Declaration: out += "<!" + node->text + ">"; break;
        }
        out += "\n";
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.emplace_back(it->get(), depth + 1);
    }
    return out;
}

// The node the document's id index holds for the id.
inline HtmlNodePtr byId(const HtmlNodePtr& root, const std::string& id)
{
    return root->idIndex[id].lock();
}

// Verifies the links of every node below root, that the tag and class lists
// of root hold exactly the tree's elements (expired entries ignored) and
// that each id entry names an element of the tree carrying that id.
// Returns the first problem found, empty when the tree is sound.
inline std::string checkTree(const HtmlNodePtr& root)
{
    using Key = std::pair<std::string, const HtmlNode*>;
    std::map<Key, int> tags, classes;
    std::set<const HtmlNode*> members;
    std::vector<const HtmlNode*> stack{ root.get() };
    if (root->parent.lock())
        return "root has a live parent";
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        if (!members.insert(node).second)
            return "node reached twice";
        if (node->isElement()) {
            if (!node->tag.empty() && node->tag != "root")
                ++tags[{ foldHtmlName(node->tag), node }];
            for (const auto& name : node->classes)
                ++classes[{ name, node }];
        }
        for (size_t i = 0; i < node->children.size(); ++i) {
            const auto& child = node->children[i];
            if (!child)
                return "empty child";
            if (child->parent.lock().get() != node)
                return "parent link of child " + std::to_string(i) + " of <" + node->tag + ">";
            const HtmlNode* prev = i > 0 ? node->children[i - 1].get() : nullptr;
            const HtmlNode* next = i + 1 < node->children.size() ? node->children[i + 1].get() : nullptr;
            if (child->previousSibling.lock().get() != prev)
                return "previous sibling of child " + std::to_string(i) + " of <" + node->tag + ">";
            if (child->nextSibling.lock().get() != next)
                return "next sibling of child " + std::to_string(i) + " of <" + node->tag + ">";
            stack.push_back(child.get());
        }
    }
    auto compare = [&](const HtmlNode::ListIndex& index, const std::map<Key, int>& expected,
                       const char* what) -> std::string {
        std::map<Key, int> found;
        for (const auto& [key, list] : index)
            for (const auto& entry : list)
                if (const auto node = entry.lock())
                    ++found[{ key, node.get() }];
        for (const auto& [key, count] : found)
            if (!expected.contains(key))
                return std::string(what) + " index holds a stranger under '" + key.first + "'";
        for (const auto& [key, count] : expected) {
            const auto it = found.find(key);
            if (it == found.end() || it->second != count)
                return std::string(what) + " index count wrong under '" + key.first + "'";
        }
        return {};
    };
    if (auto problem = compare(root->tagIndex, tags, "tag"); !problem.empty())
        return problem;
    if (auto problem = compare(root->classIndex, classes, "class"); !problem.empty())
        return problem;
    for (const auto& [id, entry] : root->idIndex) {
        const auto node = entry.lock();
        if (!node)
            continue;
        if (!members.contains(node.get()) || !node->isElement() || node->getAttr("id") != id)
            return "id index entry '" + id + "' names no element of the tree with that id";
    }
    return {};
}

}
