#include "ui/html/htmlindexbuilder.h"

#include "ui/html/scratchlist.h"

#include <algorithm>

void HtmlIndexBuilder::reserve(size_t expectedEntries)
{
    m_entries.reserve(expectedEntries);
    m_ids.reserve(expectedEntries / 4);
    m_lists.reserve(16);
}

void HtmlIndexBuilder::reset()
{
    resetScratchList(m_entries, 8192);
    resetScratchList(m_ids, 2048);
    m_keysSeen = std::max(m_keysSeen, m_lists.size());
    resetScratchList(m_lists, 256);
    if (m_keysSeen > 256) {
        m_tagLists = {};
        m_classLists = {};
        m_keysSeen = 0;
    } else {
        m_tagLists.clear();
        m_classLists.clear();
    }
    m_tagKeys = 0;
}

uint32_t HtmlIndexBuilder::listOf(HtmlStringMap<uint32_t>& ids, const std::string& key, bool isClass)
{
    if (const auto it = ids.find(key); it != ids.end()) {
        ++m_lists[it->second].count;
        return it->second;
    }
    const auto id = static_cast<uint32_t>(m_lists.size());
    ids.emplace(key, id);
    m_lists.push_back({ key, isClass, 1, nullptr });
    m_tagKeys += !isClass;
    return id;
}

void HtmlIndexBuilder::add(const HtmlNodePtr& element)
{
    forEachIndexKey(
        *element, [&](const std::string& tag) { m_entries.push_back({ listOf(m_tagLists, tag, false), element }); },
        [&](const std::string& id) { m_ids.emplace_back(id, element); },
        [&](const std::string& name) { m_entries.push_back({ listOf(m_classLists, name, true), element }); });
}

void HtmlIndexBuilder::storeInto(HtmlNode& root)
{
    if (!m_ids.empty()) {
        root.idIndex.reserve(root.idIndex.size() + m_ids.size());
        for (auto& [id, node] : m_ids)
            root.idIndex.insert_or_assign(std::move(id), std::move(node));
        m_ids.clear();
    }
    if (m_lists.empty())
        return;
    // Room for every key first, so that no insertion below moves a list
    // already found.
    if (m_tagKeys > 0)
        root.tagIndex.reserve(root.tagIndex.size() + m_tagKeys);
    if (m_lists.size() > m_tagKeys)
        root.classIndex.reserve(root.classIndex.size() + m_lists.size() - m_tagKeys);
    for (List& list : m_lists) {
        auto& entries = (list.isClass ? root.classIndex : root.tagIndex)[list.key];
        entries.reserve(entries.size() + list.count);
        list.target = &entries;
    }
    for (Entry& entry : m_entries)
        m_lists[entry.list].target->push_back(std::move(entry.node));
    m_keysSeen = std::max(m_keysSeen, m_lists.size());
    m_entries.clear();
    m_lists.clear();
    m_tagLists.clear();
    m_classLists.clear();
    m_tagKeys = 0;
}
