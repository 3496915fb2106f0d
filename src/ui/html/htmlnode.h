#pragma once

#include "ui/html/htmlboundwidget.h"
#include "ui/html/htmllazymap.h"

#include <boost/container/flat_map.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class HtmlNode;
using HtmlNodePtr = std::shared_ptr<HtmlNode>;
using HtmlNodeWeakPtr = std::weak_ptr<HtmlNode>;

enum class HtmlNodeType : int32_t
{
    Element = 0,
    Text = 1,
    Comment = 2,
    Declaration = 3,
};

struct HtmlStyleEntry
{
    std::string value;
    // Html id of the widget whose node passed the value down; empty when set here.
    std::string source;
    bool important{ false };
    bool universal{ false };
};

// Lets the hash maps be searched with a string_view without a copy.
struct HtmlStringHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
struct HtmlStringEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

template<typename Value>
using HtmlStringMap = boost::unordered_flat_map<std::string, Value, HtmlStringHash, HtmlStringEqual>;

// Sorted vectors: a node holds a few dozen properties at most, and the
// cascade writes them in tight loops.
using HtmlStyleMap = boost::container::flat_map<std::string, HtmlStyleEntry>;
using HtmlValueMap = boost::container::flat_map<std::string, std::string>;

// A node of an HTML document. The root of a document (tag "root") holds the
// indexes of every element below it; parent and sibling links are weak so a
// subtree lives exactly as long as someone holds its top node.
class HtmlNode : public std::enable_shared_from_this<HtmlNode>
{
public:
    // Sorted by name in one vector: elements carry a few attributes, and a
    // hash table per element would cost far more memory than its contents.
    using AttributeMap = boost::container::flat_map<std::string, std::string, std::less<>>;
    using IdIndex = HtmlLazyMap<HtmlStringMap<HtmlNodeWeakPtr>>;
    using ListIndex = HtmlLazyMap<HtmlStringMap<std::vector<HtmlNodeWeakPtr>>>;

    HtmlNode() = default;
    HtmlNode(const HtmlNode&) = delete;
    HtmlNode& operator=(const HtmlNode&) = delete;
    // Releases the subtree without recursing once per level.
    ~HtmlNode();

    bool hovered{ false };
    bool focused{ false };
    bool active{ false };
    HtmlNodeType type{ HtmlNodeType::Element };
    std::string tag;
    AttributeMap attributes;
    std::vector<std::string> classes;
    std::vector<HtmlNodePtr> children;
    std::string text;
    HtmlNodeWeakPtr parent;
    HtmlNodeWeakPtr previousSibling;
    HtmlNodeWeakPtr nextSibling;
    IdIndex idIndex;
    ListIndex classIndex;
    ListIndex tagIndex;
    // Ordered by key: getStyle reads "styles" first, then the rest in byte order.
    boost::container::flat_map<std::string, HtmlStyleMap> stateStyles;
    boost::container::flat_map<std::string, HtmlValueMap> inheritedStyles;
    HtmlValueMap inlineStyle;
    std::shared_ptr<HtmlBoundWidget> widget;
    // Filled lazily by the selector code, reset by structural changes.
    mutable int32_t elementIndex{ -1 };
    mutable int32_t typeIndex{ -1 };
    bool isExpression{ false };
    bool styleApplied{ false };

    bool isElement() const { return type == HtmlNodeType::Element; }
    bool isText() const { return type == HtmlNodeType::Text; }

    std::string getAttr(std::string_view name) const;
    bool hasAttr(std::string_view name) const;
    void setAttr(std::string_view name, std::string value);
    bool removeAttr(std::string_view name);

    HtmlNodePtr getRoot();
    bool isWithin(const HtmlNode* node) const;
    std::string textContent() const;
    std::string getStyle(const std::string& property) const;
    // The value getStyle returns, without a copy; null when none is set.
    const std::string* findStyle(std::string_view property) const;

    // Document indexes; context names the document whose root is updated.
    static void indexSubtree(const HtmlNodePtr& context, const HtmlNodePtr& subtree);
    static void unindexSubtree(const HtmlNodePtr& context, const HtmlNodePtr& subtree);
    // Indexes one element into this node, taken as a document root.
    void indexElement(const HtmlNodePtr& element);
    void reindex();
    void invalidateIndexCaches();

    // Cached 1-based positions among the parent's element children (and
    // among those with the same tag); 0 without a parent.
    int32_t getElementIndex() const;
    int32_t getTypeIndex() const;
    void computeTypeIndex() const;

    // Takes the node out of its parent's list and sibling chain and resets
    // the position caches around it; the indexes are left to the caller.
    void detachFromParent();

    // Structural edits keep links, indexes and position caches in step. An
    // insertion does nothing for a node that is this node or above it.
    void insertChildAt(const HtmlNodePtr& child, size_t index);
    void appendChild(const HtmlNodePtr& child);
    void prependChild(const HtmlNodePtr& child);
    void insertChild(const HtmlNodePtr& child, size_t index);
    void removeChild(const HtmlNodePtr& child);
    void detach();
    void clearChildren();
    // A copy that is the root of a document of its own.
    HtmlNodePtr clone(bool deep) const;
    void setInnerHTML(const std::string& markup);
    void setOuterHTML(const std::string& markup);

    // Markup that parses back to the same tree: texts and attribute values
    // are escaped, script and style content is written raw.
    std::string toHtml(bool withChildren) const;
    std::string outerHTML() const { return toHtml(true); }
    std::string innerHTML() const;

    // Matches below this node, in candidate order (the node itself never).
    HtmlNodePtr querySelector(const std::string& selector);
    std::vector<HtmlNodePtr> querySelectorAll(const std::string& selector);
};

// Fills an ordered property map from the text of a "style" attribute. A
// declaration splits at its first ":" only, so values may hold colons.
void parseInlineStyle(std::string_view text, HtmlValueMap& out);

// ASCII A to Z folded to lower case, nothing else.
std::string foldHtmlName(std::string_view name);

// The keys an element is found by in the document indexes: its folded tag
// (none for the root or an empty tag), its id when it has one, each class.
template<typename OnTag, typename OnId, typename OnClass>
void forEachIndexKey(const HtmlNode& element, OnTag&& onTag, OnId&& onId, OnClass&& onClass)
{
    if (!element.isElement())
        return;
    if (!element.tag.empty() && element.tag != "root")
        onTag(foldHtmlName(element.tag));
    if (const auto it = element.attributes.find("id"); it != element.attributes.end() && !it->second.empty())
        onId(it->second);
    for (const auto& name : element.classes)
        onClass(name);
}
