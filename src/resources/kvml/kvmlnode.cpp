#include "resources/kvml/kvmlnode.h"

#include "app/stdext/cast.h"
#include "app/stdext/format.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmlemitter.h"
#include "resources/kvml/kvmlexception.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>

namespace {

// Below this many children a plain scan beats keeping a tag index.
constexpr size_t kIndexThreshold = 32;
constexpr size_t npos = static_cast<size_t>(-1);

// Bumped whenever a node that sits in some child list changes its tag or its
// unique flag: every tag index built before then may be stale.
std::atomic<uint64_t> g_tagEpoch{ 0 };

uint64_t currentEpoch() { return g_tagEpoch.load(std::memory_order_relaxed); }
void bumpEpoch() { g_tagEpoch.fetch_add(1, std::memory_order_relaxed); }

[[noreturn]] void throwCastError(const KVMLNode& node, std::string_view typeName)
{
    throw KVMLException(node.shared_from_this(),
                        stdext::format("failed to cast node value '{}' to type '{}'", node.rawValue(), typeName));
}

template<typename T>
T numberValue(const KVMLNode& node, std::string_view typeName)
{
    try {
        return stdext::safe_cast<T>(node.rawValue());
    } catch (const stdext::cast_exception&) {
        throwCastError(node, typeName);
    }
}

template<typename T>
T castValue(const KVMLNode& node, std::string_view typeName)
{
    T out;
    bool ok = false;
    try {
        ok = stdext::cast(node.rawValue(), out);
    } catch (const std::exception&) {
        // The colour reader throws on malformed numbers inside a known form;
        // loaders catch only KVML errors.
    }
    if (!ok)
        throwCastError(node, typeName);
    return out;
}

// The stream rule: every character must belong to the value that is read.
template<typename T>
bool readWhole(const std::string& text, T& out)
{
    std::istringstream in(text);
    in >> out;
    return !in.fail() && in.eof();
}

}

struct KVMLNode::TagIndex
{
    struct Slot
    {
        size_t first;
        size_t firstUnique;
        size_t count;
    };
    boost::unordered_flat_map<std::string, Slot> slots;
    uint64_t epoch{ 0 };

    void add(const KVMLNode& child, size_t pos)
    {
        const auto [it, inserted] = slots.try_emplace(child.tag(), Slot{ pos, child.isUnique() ? pos : npos, 1 });
        if (inserted)
            return;
        ++it->second.count;
        if (child.isUnique() && it->second.firstUnique == npos)
            it->second.firstUnique = pos;
    }
};

KVMLNode::KVMLNode() = default;

KVMLNode::~KVMLNode()
{
    for (const auto& child : m_children)
        --child->m_holders;
}

KVMLNodePtr KVMLNode::create(std::string tag, bool unique)
{
    auto node = std::make_shared<KVMLNode>();
    node->m_tag = std::move(tag);
    node->m_unique = unique;
    return node;
}

KVMLNodePtr KVMLNode::create(std::string tag, std::string value)
{
    auto node = create(std::move(tag), true);
    node->m_value = std::move(value);
    return node;
}

void KVMLNode::setTag(std::string tag)
{
    if (m_tag == tag)
        return;
    m_tag = std::move(tag);
    if (m_holders)
        bumpEpoch();
}

void KVMLNode::setUnique(bool unique)
{
    if (m_unique == unique)
        return;
    m_unique = unique;
    if (m_holders)
        bumpEpoch();
}

KVMLNodePtr KVMLNode::get(std::string_view tag) const
{
    for (const auto& child : m_children) {
        if (!child->m_null && child->m_tag == tag)
            return child;
    }
    return nullptr;
}

KVMLNodePtr KVMLNode::at(std::string_view tag) const
{
    auto child = get(tag);
    if (!child)
        throw KVMLException(shared_from_this(), stdext::format("child node with tag '{}' not found", tag));
    return child;
}

KVMLNodePtr KVMLNode::getIndex(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        return nullptr;
    return m_children[index];
}

KVMLNodePtr KVMLNode::atIndex(int index) const
{
    auto child = getIndex(index);
    if (!child)
        throw KVMLException(shared_from_this(), stdext::format("child node with index '{}' not found", index));
    return child;
}

KVMLNodeList KVMLNode::children() const
{
    KVMLNodeList list;
    list.reserve(m_children.size());
    for (const auto& child : m_children) {
        if (!child->m_null)
            list.push_back(child);
    }
    return list;
}

bool KVMLNode::hasChildren() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const KVMLNodePtr& c) { return !c->m_null; });
}

void KVMLNode::addChild(const KVMLNodePtr& newChild)
{
    if (newChild->m_tag.empty()) {
        appendChild(newChild);
        return;
    }

    const size_t pos = findReplaceTarget(*newChild);
    if (pos == npos) {
        appendChild(newChild);
        return;
    }

    const KVMLNodePtr oldChild = m_children[pos];
    newChild->setUnique(true);
    if (oldChild->hasChildren() && newChild->hasChildren()) {
        const auto combined = oldChild->clone();
        combined->merge(newChild);
        newChild->copy(combined);
    }

    takeChild(newChild);
    m_children[pos] = newChild;
    releaseChild(oldChild);

    if (indexUsable()) {
        auto& slot = m_index->slots.at(newChild->m_tag);
        if (slot.count == 1) {
            slot.firstUnique = newChild->m_unique ? pos : npos;
            return;
        }
    }
    const std::string& tag = newChild->m_tag;
    std::erase_if(m_children, [&](const KVMLNodePtr& child) {
        if (child == newChild || child->m_tag != tag)
            return false;
        releaseChild(child);
        return true;
    });
    dropIndex();
}

bool KVMLNode::replaceChild(const KVMLNodePtr& oldChild, const KVMLNodePtr& newChild)
{
    const auto it = std::find(m_children.begin(), m_children.end(), oldChild);
    if (it == m_children.end())
        return false;
    takeChild(newChild);
    releaseChild(oldChild);
    *it = newChild;
    dropIndex();
    return true;
}

bool KVMLNode::removeChild(const KVMLNodePtr& child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return false;
    releaseChild(child);
    m_children.erase(it);
    dropIndex();
    return true;
}

void KVMLNode::clear()
{
    for (const auto& child : m_children)
        releaseChild(child);
    m_children.clear();
    dropIndex();
}

KVMLNodePtr KVMLNode::clone() const
{
    auto node = create(m_tag, m_unique);
    node->m_value = m_value;
    node->m_null = m_null;
    node->m_source = m_source;
    for (const auto& child : m_children)
        node->addChild(child->clone());
    return node;
}

void KVMLNode::copy(const KVMLNodePtr& other)
{
    KVMLNodeList clones;
    clones.reserve(other->m_children.size());
    for (const auto& child : other->m_children)
        clones.push_back(child->clone());

    setTag(other->m_tag);
    m_value = other->m_value;
    setUnique(other->m_unique);
    m_null = other->m_null;
    m_source = other->m_source;

    clear();
    for (const auto& child : clones)
        addChild(child);
}

void KVMLNode::merge(const KVMLNodePtr& other)
{
    KVMLNodeList clones;
    clones.reserve(other->m_children.size());
    for (const auto& child : other->m_children)
        clones.push_back(child->clone());
    for (const auto& child : clones)
        addChild(child);
    setTag(other->m_tag);
    m_source = other->m_source;
}

std::string KVMLNode::emit() { return KVMLEmitter::emitNode(shared_from_this(), 0); }

void KVMLNode::writeAt(std::string_view tag, std::string_view value)
{
    auto node = create(std::string(tag), true);
    node->m_value = value;
    addChild(node);
}

void KVMLNode::writeAt(std::string_view tag, bool value) { writeAt(tag, value ? "true" : "false"); }

void KVMLNode::writeIn(std::string_view value)
{
    auto node = create();
    node->m_value = value;
    addChild(node);
}

void KVMLNode::appendChild(const KVMLNodePtr& child)
{
    takeChild(child);
    m_children.push_back(child);
    if (!child->m_tag.empty() && indexUsable())
        m_index->add(*child, m_children.size() - 1);
}

void KVMLNode::takeChild(const KVMLNodePtr& child) { ++child->m_holders; }

void KVMLNode::releaseChild(const KVMLNodePtr& child) { --child->m_holders; }

size_t KVMLNode::findReplaceTarget(const KVMLNode& newChild)
{
    const bool unique = newChild.m_unique;
    if (m_children.size() < kIndexThreshold) {
        for (size_t i = 0; i < m_children.size(); ++i) {
            const auto& child = *m_children[i];
            if (child.m_tag == newChild.m_tag && (unique || child.m_unique))
                return i;
        }
        return npos;
    }
    if (!indexUsable())
        rebuildIndex();
    const auto it = m_index->slots.find(newChild.m_tag);
    if (it == m_index->slots.end())
        return npos;
    return unique ? it->second.first : it->second.firstUnique;
}

bool KVMLNode::indexUsable() const { return m_index && m_index->epoch == currentEpoch(); }

void KVMLNode::rebuildIndex()
{
    if (!m_index)
        m_index = std::make_unique<TagIndex>();
    m_index->slots.clear();
    m_index->epoch = currentEpoch();
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (!m_children[i]->m_tag.empty())
            m_index->add(*m_children[i], i);
    }
}

void KVMLNode::dropIndex() { m_index.reset(); }

template<>
std::string KVMLNode::value<std::string>() const
{
    if (m_value.empty() || m_value.front() != '"' || m_value.back() != '"')
        return m_value;
    std::string text = m_value.size() < 2 ? std::string() : m_value.substr(1, m_value.size() - 2);
    stdext::replace_all(text, "\\\\", "\\");
    stdext::replace_all(text, "\\\"", "\"");
    stdext::replace_all(text, "\\t", "\t");
    stdext::replace_all(text, "\\n", "\n");
    stdext::replace_all(text, "\\'", "'");
    return text;
}

template<>
bool KVMLNode::value<bool>() const
{
    if (m_value == "true")
        return true;
    if (m_value == "false")
        return false;
    throwCastError(*this, "bool");
}

template<>
int KVMLNode::value<int>() const
{
    return numberValue<int>(*this, "int");
}

template<>
float KVMLNode::value<float>() const
{
    return numberValue<float>(*this, "float");
}

template<>
double KVMLNode::value<double>() const
{
    return numberValue<double>(*this, "double");
}

template<>
unsigned short KVMLNode::value<unsigned short>() const
{
    unsigned short number = 0;
    if (!readWhole(m_value, number))
        throwCastError(*this, "unsigned short");
    return number;
}

// Read as a small number (style keys such as "flip-direction" hold 0-255);
// a single character could never fill the whole text.
template<>
unsigned char KVMLNode::value<unsigned char>() const
{
    int number = 0;
    if (!readWhole(m_value, number) || number < 0 || number > 255)
        throwCastError(*this, "unsigned char");
    return static_cast<unsigned char>(number);
}

template<>
Color KVMLNode::value<Color>() const
{
    return castValue<Color>(*this, "Color");
}

template<>
TRect<int> KVMLNode::value<TRect<int>>() const
{
    return castValue<TRect<int>>(*this, "TRect<int>");
}

template<>
TSize<int> KVMLNode::value<TSize<int>>() const
{
    return castValue<TSize<int>>(*this, "TSize<int>");
}

template<>
TPoint<int> KVMLNode::value<TPoint<int>>() const
{
    return castValue<TPoint<int>>(*this, "TPoint<int>");
}

template<>
TPoint<float> KVMLNode::value<TPoint<float>>() const
{
    std::istringstream in(m_value);
    TPoint<float> point;
    in >> point.x >> point.y;
    if (in.fail() || !in.eof())
        throwCastError(*this, "TPoint<float>");
    return point;
}
