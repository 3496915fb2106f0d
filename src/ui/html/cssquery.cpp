#include "ui/html/cssquery.h"

#include "ui/html/cssmatcher.h"

#include <algorithm>

namespace css {

namespace {

bool inScope(const HtmlNode& node)
{
    const HtmlNode* scope = queryScope();
    return !scope || node.isWithin(scope);
}

bool hasNodeKeyword(const Compound& compound)
{
    for (const auto& pseudo : compound.pseudoClasses)
        if (pseudo == "node-all" || pseudo == "all-node" || pseudo == "nodes")
            return true;
    return false;
}

// Pre-order with later siblings first: the stack takes children first to last.
template<typename Keep>
void walk(const HtmlNodePtr& start, std::vector<HtmlNodePtr>& out, Keep keep)
{
    std::vector<HtmlNode*> stack{ start.get() };
    while (!stack.empty()) {
        HtmlNode* node = stack.back();
        stack.pop_back();
        if (keep(*node))
            out.push_back(node->shared_from_this());
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
}

// The indexes hold only elements of their own tree, so a scope at the root
// needs no walk up from each entry.
size_t collectFromList(const HtmlNode::ListIndex& index, std::string_view key, std::vector<HtmlNodePtr>& out,
                       bool wholeTree)
{
    const size_t before = out.size();
    if (const auto it = index.find(key); it != index.end()) {
        for (const auto& entry : it->second) {
            HtmlNodePtr node = entry.lock();
            if (node && node->isElement() && (wholeTree || inScope(*node)))
                out.push_back(std::move(node));
        }
    }
    return out.size() - before;
}

}

std::vector<std::string> splitSelectorList(std::string_view text)
{
    std::vector<std::string> parts;
    forEachSelectorPart(text, [&parts](std::string_view part) {
        parts.emplace_back(part);
        return true;
    });
    return parts;
}

namespace {

bool couldBeSubject(const HtmlNode& node, const Compound& subject)
{
    if (!node.isElement())
        return false;
    if (!subject.tag.empty() && subject.tag != "*" && subject.tag != node.tag)
        return false;
    for (const auto& name : subject.classes)
        if (std::find(node.classes.begin(), node.classes.end(), name) == node.classes.end())
            return false;
    return true;
}

void collect(const HtmlNodePtr& start, const CompiledSelector& selector, std::vector<HtmlNodePtr>& out, bool prefilter)
{
    if (!start || selector.empty())
        return;
    const Compound& subject = selector.front();
    if (hasNodeKeyword(subject)) {
        walk(start, out, [](const HtmlNode& node) { return (node.isElement() || node.isText()) && inScope(node); });
        return;
    }
    const HtmlNodePtr root = start->getRoot();
    const bool wholeTree = !queryScope() || queryScope() == root.get();
    if (!subject.id.empty()) {
        if (const auto it = root->idIndex.find(subject.id); it != root->idIndex.end()) {
            HtmlNodePtr node = it->second.lock();
            if (node && node->isElement() && inScope(*node))
                out.push_back(std::move(node));
        }
        return;
    }
    const bool hasTag = !subject.tag.empty() && subject.tag != "*";
    if (!subject.classes.empty()) {
        const size_t before = out.size();
        if (collectFromList(root->classIndex, subject.classes.front(), out, wholeTree) > 0) {
            if (hasTag)
                out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                                         [&](const HtmlNodePtr& node) { return node->tag != subject.tag; }),
                          out.end());
            return;
        }
    }
    if (hasTag && collectFromList(root->tagIndex, foldHtmlName(subject.tag), out, wholeTree) > 0)
        return;
    if (prefilter)
        walk(start, out, [&subject](const HtmlNode& node) { return couldBeSubject(node, subject); });
    else
        walk(start, out, [](const HtmlNode& node) { return node.isElement(); });
}

}

void collectCandidates(const HtmlNodePtr& start, const CompiledSelector& selector, std::vector<HtmlNodePtr>& out)
{
    collect(start, selector, out, false);
}

void collectQueryCandidates(const HtmlNodePtr& start, const CompiledSelector& selector, std::vector<HtmlNodePtr>& out)
{
    collect(start, selector, out, true);
}

}
