#include "ui/html/htmlnode.h"

#include "ui/html/htmlparser.h"

#include <algorithm>

namespace {

bool isRawContentTag(const std::string& tag)
{
    return tag == "script" || tag == "style" || tag == "title" || tag == "textarea" || tag == "option";
}

size_t positionOf(const std::vector<HtmlNodePtr>& list, const HtmlNode* node)
{
    const auto it = std::find_if(list.begin(), list.end(), [node](const HtmlNodePtr& child) { return child.get() == node; });
    return static_cast<size_t>(it - list.begin());
}

HtmlNodePtr copyOf(const HtmlNode& source)
{
    auto copy = std::make_shared<HtmlNode>();
    copy->type = source.type;
    copy->tag = source.tag;
    copy->attributes = source.attributes;
    copy->classes = source.classes;
    copy->text = source.text;
    copy->stateStyles = source.stateStyles;
    copy->inheritedStyles = source.inheritedStyles;
    copy->inlineStyle = source.inlineStyle;
    copy->hovered = source.hovered;
    copy->focused = source.focused;
    copy->active = source.active;
    copy->isExpression = source.isExpression;
    return copy;
}

}

void HtmlNode::insertChildAt(const HtmlNodePtr& childArgument, size_t index)
{
    // A copy: the argument may be an entry of a list changed below.
    const HtmlNodePtr child = childArgument;
    if (!child || isWithin(child.get()))
        return;
    const HtmlNodePtr self = shared_from_this();
    const HtmlNodePtr root = getRoot();
    bool keepEntries = false;
    if (const HtmlNodePtr old = child->parent.lock()) {
        // Entries stay when the node moves within its document; from
        // another document it first leaves that one's indexes.
        keepEntries = old.get() == this || old->getRoot() == root;
        if (!keepEntries)
            unindexSubtree(child, child);
        child->detachFromParent();
    }
    index = std::min(index, children.size());
    const HtmlNodePtr before = index > 0 ? children[index - 1] : nullptr;
    const HtmlNodePtr after = index < children.size() ? children[index] : nullptr;
    child->previousSibling = before;
    child->nextSibling = after;
    if (before)
        before->nextSibling = child;
    if (after)
        after->previousSibling = child;
    child->parent = self;
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), child);
    if (!keepEntries)
        indexSubtree(self, child);
    invalidateIndexCaches();
    if (widget)
        widget->assignHtmlId();
}

void HtmlNode::appendChild(const HtmlNodePtr& child)
{
    insertChildAt(child, children.size());
}

void HtmlNode::prependChild(const HtmlNodePtr& child)
{
    insertChildAt(child, 0);
}

void HtmlNode::insertChild(const HtmlNodePtr& child, size_t index)
{
    insertChildAt(child, std::min(index, children.size()));
}

void HtmlNode::removeChild(const HtmlNodePtr& childArgument)
{
    const HtmlNodePtr child = childArgument;
    if (!child)
        return;
    const size_t position = positionOf(children, child.get());
    if (position >= children.size())
        return;
    unindexSubtree(child, child);
    child->detachFromParent();
}

void HtmlNode::detach()
{
    if (!parent.lock())
        return;
    const HtmlNodePtr self = shared_from_this();
    unindexSubtree(self, self);
    detachFromParent();
}

void HtmlNode::clearChildren()
{
    if (children.empty())
        return;
    const HtmlNodePtr self = shared_from_this();
    for (const auto& child : children) {
        unindexSubtree(self, child);
        child->parent.reset();
        child->previousSibling.reset();
        child->nextSibling.reset();
        child->elementIndex = child->typeIndex = -1;
    }
    children.clear();
    invalidateIndexCaches();
}

HtmlNodePtr HtmlNode::clone(bool deep) const
{
    const HtmlNodePtr top = copyOf(*this);
    if (deep) {
        std::vector<std::pair<const HtmlNode*, HtmlNode*>> stack{ { this, top.get() } };
        while (!stack.empty()) {
            const auto [source, copy] = stack.back();
            stack.pop_back();
            copy->children.reserve(source->children.size());
            for (const auto& child : source->children) {
                HtmlNodePtr childCopy = copyOf(*child);
                childCopy->parent = copy->shared_from_this();
                if (!copy->children.empty()) {
                    childCopy->previousSibling = copy->children.back();
                    copy->children.back()->nextSibling = childCopy;
                }
                copy->children.push_back(childCopy);
                stack.emplace_back(child.get(), childCopy.get());
            }
        }
    }
    top->reindex();
    return top;
}

void HtmlNode::setInnerHTML(const std::string& markup)
{
    if (!isElement())
        return;
    if (isRawContentTag(tag)) {
        clearChildren();
        text = markup;
        invalidateIndexCaches();
        return;
    }
    const HtmlNodePtr document = parseHtml("<html>" + markup + "</html>");
    const HtmlNodePtr html = document->querySelector("html");
    clearChildren();
    text.clear();
    if (!html) {
        invalidateIndexCaches();
        return;
    }
    for (const auto& child : html->children)
        appendChild(child->clone(true));
}

void HtmlNode::setOuterHTML(const std::string& markup)
{
    const HtmlNodePtr up = parent.lock();
    if (!up) {
        setInnerHTML(markup);
        return;
    }
    const HtmlNodePtr document = parseHtml("<div>" + markup + "</div>");
    const HtmlNodePtr wrapper = document->querySelector("div");
    size_t position = positionOf(up->children, this);
    if (position >= up->children.size())
        return;
    const HtmlNodePtr self = shared_from_this();
    up->removeChild(self);
    if (!wrapper)
        return;
    for (const auto& child : wrapper->children) {
        up->insertChildAt(child->clone(true), std::min(position, up->children.size()));
        ++position;
    }
}
