#include "ui/html/htmlnode.h"

#include "app/stdext/string.h"

#include <algorithm>

std::string foldHtmlName(std::string_view name)
{
    std::string folded(name);
    stdext::tolower(folded);
    return folded;
}

namespace {

bool hasUpper(std::string_view name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

void dropFromList(HtmlNode::ListIndex& index, const std::string& key, const HtmlNode* node)
{
    auto it = index.find(key);
    if (it == index.end())
        return;
    std::erase_if(it->second, [node](const HtmlNodeWeakPtr& entry) {
        const auto alive = entry.lock();
        return !alive || alive.get() == node;
    });
}

}

HtmlNode::~HtmlNode()
{
    if (children.empty())
        return;
    // Children whose last owner we are hand their own children over before
    // they die, so no destructor below this one sees a child list.
    std::vector<HtmlNodePtr> pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1 && !node->children.empty()) {
            for (auto& child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        }
    }
}

std::string HtmlNode::getAttr(std::string_view name) const
{
    const auto it = hasUpper(name) ? attributes.find(foldHtmlName(name)) : attributes.find(name);
    return it == attributes.end() ? std::string() : it->second;
}

bool HtmlNode::hasAttr(std::string_view name) const
{
    return hasUpper(name) ? attributes.contains(foldHtmlName(name)) : attributes.contains(name);
}

void HtmlNode::setAttr(std::string_view name, std::string value)
{
    attributes.insert_or_assign(foldHtmlName(name), std::move(value));
}

bool HtmlNode::removeAttr(std::string_view name)
{
    return attributes.erase(foldHtmlName(name)) > 0;
}

HtmlNodePtr HtmlNode::getRoot()
{
    HtmlNodePtr node = shared_from_this();
    while (auto up = node->parent.lock())
        node = std::move(up);
    return node;
}

bool HtmlNode::isWithin(const HtmlNode* node) const
{
    if (!node)
        return false;
    if (this == node)
        return true;
    HtmlNodePtr up = parent.lock();
    while (up) {
        if (up.get() == node)
            return true;
        up = up->parent.lock();
    }
    return false;
}

std::string HtmlNode::textContent() const
{
    if (type == HtmlNodeType::Comment || type == HtmlNodeType::Declaration)
        return {};
    std::string out;
    std::vector<const HtmlNode*> stack{ this };
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        if (node->type != HtmlNodeType::Element && node->type != HtmlNodeType::Text)
            continue;
        out += node->text;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return out;
}

namespace {

// Looks a key up in a map ordered by std::string without building a string:
// layout passes ask for a few properties per widget many times per frame.
// A node holds few properties, so a scan that compares lengths first beats
// the binary search's string comparisons.
template<typename Map>
typename Map::const_iterator findKey(const Map& map, std::string_view key)
{
    constexpr size_t ScanLimit = 16;
    if (map.size() > ScanLimit) {
        const auto it = std::lower_bound(map.begin(), map.end(), key, [](const auto& entry, std::string_view wanted) {
            return std::string_view(entry.first) < wanted;
        });
        return it != map.end() && it->first == key ? it : map.end();
    }
    for (auto it = map.begin(); it != map.end(); ++it) {
        const std::string& name = it->first;
        if (name.size() == key.size() && (key.empty() || name.front() == key.front()) && std::string_view(name) == key)
            return it;
    }
    return map.end();
}

}

const std::string* HtmlNode::findStyle(std::string_view property) const
{
    if (const auto it = findKey(inlineStyle, property); it != inlineStyle.end())
        return &it->second;
    // One walk over the states: "styles" wins wherever it sorts, the others
    // count in key order.
    const std::string* fromOtherState = nullptr;
    for (const auto& [state, map] : stateStyles) {
        const bool styles = state.size() == 6 && state == "styles";
        if (!styles && fromOtherState)
            continue;
        const auto it = findKey(map, property);
        if (it == map.end())
            continue;
        if (styles)
            return &it->second.value;
        fromOtherState = &it->second.value;
    }
    return fromOtherState;
}

std::string HtmlNode::getStyle(const std::string& property) const
{
    const std::string* value = findStyle(property);
    return value ? *value : std::string();
}

void HtmlNode::indexElement(const HtmlNodePtr& element)
{
    forEachIndexKey(
        *element, [&](std::string tag) { tagIndex[std::move(tag)].push_back(element); },
        [&](const std::string& id) { idIndex.insert_or_assign(id, element); },
        [&](const std::string& name) { classIndex[name].push_back(element); });
}

void HtmlNode::indexSubtree(const HtmlNodePtr& context, const HtmlNodePtr& subtree)
{
    if (!context || !subtree)
        return;
    const HtmlNodePtr root = context->getRoot();
    std::vector<HtmlNodePtr> stack{ subtree };
    while (!stack.empty()) {
        HtmlNodePtr node = std::move(stack.back());
        stack.pop_back();
        root->indexElement(node);
        for (const auto& child : node->children)
            stack.push_back(child);
    }
}

void HtmlNode::unindexSubtree(const HtmlNodePtr& context, const HtmlNodePtr& subtree)
{
    if (!context || !subtree)
        return;
    const HtmlNodePtr root = context->getRoot();
    std::vector<const HtmlNode*> stack{ subtree.get() };
    while (!stack.empty()) {
        const HtmlNode* node = stack.back();
        stack.pop_back();
        for (const auto& child : node->children)
            stack.push_back(child.get());
        forEachIndexKey(
            *node, [&](const std::string& tag) { dropFromList(root->tagIndex, tag, node); },
            [&](const std::string& id) {
                // Only this node's own entry: a later element may hold the id now.
                if (const auto it = root->idIndex.find(id); it != root->idIndex.end()) {
                    if (const auto alive = it->second.lock(); alive && alive.get() == node)
                        root->idIndex.erase(it);
                }
            },
            [&](const std::string& name) { dropFromList(root->classIndex, name, node); });
    }
}

void HtmlNode::reindex()
{
    idIndex.clear();
    classIndex.clear();
    tagIndex.clear();
    std::vector<HtmlNodePtr> stack{ shared_from_this() };
    while (!stack.empty()) {
        HtmlNodePtr node = std::move(stack.back());
        stack.pop_back();
        indexElement(node);
        for (const auto& child : node->children)
            stack.push_back(child);
    }
}

void HtmlNode::invalidateIndexCaches()
{
    for (const auto& child : children) {
        child->elementIndex = -1;
        child->typeIndex = -1;
    }
}

void HtmlNode::detachFromParent()
{
    const HtmlNodePtr up = parent.lock();
    if (!up)
        return;
    auto& list = up->children;
    const auto it = std::find_if(list.begin(), list.end(), [this](const HtmlNodePtr& child) { return child.get() == this; });
    HtmlNodePtr keepAlive; // the list may hold the last reference to this node
    if (it != list.end()) {
        keepAlive = *it;
        const HtmlNodePtr before = it != list.begin() ? *(it - 1) : nullptr;
        const HtmlNodePtr after = it + 1 != list.end() ? *(it + 1) : nullptr;
        if (before)
            before->nextSibling = after;
        if (after)
            after->previousSibling = before;
        list.erase(it);
    }
    parent.reset();
    previousSibling.reset();
    nextSibling.reset();
    elementIndex = typeIndex = -1;
    // The remaining children moved up by one; the parent chain is reset too.
    up->invalidateIndexCaches();
    for (HtmlNodePtr node = up; node; node = node->parent.lock())
        node->elementIndex = node->typeIndex = -1;
}

void parseInlineStyle(std::string_view text, HtmlValueMap& out)
{
    for (auto& piece : stdext::split(text, ";")) {
        stdext::trim(piece);
        const size_t colon = piece.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = piece.substr(0, colon);
        std::string value = piece.substr(colon + 1);
        stdext::trim(name);
        stdext::trim(value);
        if (name.empty() || value.empty())
            continue;
        out.insert_or_assign(std::move(name), std::move(value));
    }
}
