#pragma once

#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "resources/kvml/declarations.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KVMLNode : public std::enable_shared_from_this<KVMLNode>
{
public:
    KVMLNode();
    KVMLNode(const KVMLNode&) = delete;
    KVMLNode& operator=(const KVMLNode&) = delete;
    virtual ~KVMLNode();

    static KVMLNodePtr create(std::string tag = {}, bool unique = false);
    static KVMLNodePtr create(std::string tag, std::string value);

    const std::string& tag() const { return m_tag; }
    // The value as written: quotes and escape sequences stay in place.
    const std::string& rawValue() const { return m_value; }
    const std::string& source() const { return m_source; }
    bool isUnique() const { return m_unique; }
    bool isNull() const { return m_null; }

    void setTag(std::string tag);
    void setValue(std::string value) { m_value = std::move(value); }
    void setSource(std::string source) { m_source = std::move(source); }
    void setUnique(bool unique);
    void setNull(bool null) { m_null = null; }

    // Lookups by tag skip null children; lookups by index do not.
    KVMLNodePtr get(std::string_view tag) const;
    KVMLNodePtr at(std::string_view tag) const;
    KVMLNodePtr getIndex(int index) const;
    KVMLNodePtr atIndex(int index) const;
    KVMLNodeList children() const;
    // Every child, null ones included, in document order.
    const KVMLNodeList& allChildren() const { return m_children; }
    bool hasChildren() const;

    void addChild(const KVMLNodePtr& newChild);
    bool replaceChild(const KVMLNodePtr& oldChild, const KVMLNodePtr& newChild);
    bool removeChild(const KVMLNodePtr& child);
    // Removes every child the predicate picks, in one pass over the list.
    template<typename Predicate>
    void removeChildrenIf(Predicate&& pick)
    {
        std::erase_if(m_children, [&](const KVMLNodePtr& child) {
            if (!pick(*child))
                return false;
            releaseChild(child);
            return true;
        });
        dropIndex();
    }
    void clear();

    KVMLNodePtr clone() const;
    void copy(const KVMLNodePtr& other);
    void merge(const KVMLNodePtr& other);

    virtual std::string emit();

    template<typename T>
    T value() const;

    template<typename T>
    T valueAt(std::string_view tag, const T& def) const
    {
        const auto child = get(tag);
        return child ? child->value<T>() : def;
    }
    std::string valueAt(std::string_view tag, const char* def) const;

    void writeAt(std::string_view tag, std::string_view value);
    void writeAt(std::string_view tag, const char* value) { writeAt(tag, std::string_view(value)); }
    void writeAt(std::string_view tag, bool value);
    void writeIn(std::string_view value);

private:
    struct TagIndex;

    void appendChild(const KVMLNodePtr& child);
    void takeChild(const KVMLNodePtr& child);
    static void releaseChild(const KVMLNodePtr& child);
    size_t findReplaceTarget(const KVMLNode& newChild);
    bool indexUsable() const;
    void rebuildIndex();
    void dropIndex();

    KVMLNodeList m_children;
    std::string m_tag;
    std::string m_value;
    std::string m_source;
    bool m_unique{ false };
    bool m_null{ false };
    // How many child lists hold this node; only a held node's tag or flag
    // changes can make a parent's tag index stale.
    uint32_t m_holders{ 0 };
    std::unique_ptr<TagIndex> m_index;
};

template<> std::string KVMLNode::value<std::string>() const;
template<> bool KVMLNode::value<bool>() const;
template<> int KVMLNode::value<int>() const;
template<> float KVMLNode::value<float>() const;
template<> double KVMLNode::value<double>() const;
template<> unsigned short KVMLNode::value<unsigned short>() const;
template<> unsigned char KVMLNode::value<unsigned char>() const;
template<> Color KVMLNode::value<Color>() const;
template<> TRect<int> KVMLNode::value<TRect<int>>() const;
template<> TSize<int> KVMLNode::value<TSize<int>>() const;
template<> TPoint<int> KVMLNode::value<TPoint<int>>() const;
template<> TPoint<float> KVMLNode::value<TPoint<float>>() const;

inline std::string KVMLNode::valueAt(std::string_view tag, const char* def) const
{
    return valueAt<std::string>(tag, def);
}
