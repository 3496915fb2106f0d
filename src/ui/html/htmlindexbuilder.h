#pragma once

#include "ui/html/htmlnode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Collects the index entries of one parse and stores them into the root at
// the end, in the order they were added, so that each list and map of the
// root is allocated once at its final size instead of growing step by step.
class HtmlIndexBuilder
{
public:
    // Makes room for about this many entries before a parse.
    void reserve(size_t expectedEntries);
    // Records the entries that HtmlNode::indexElement would make.
    void add(const HtmlNodePtr& element);
    // Into the parse's new root: its maps, never erased from, hold still
    // once reserved.
    void storeInto(HtmlNode& root);
    // Forgets what was added; room grown far by a large parse is released.
    void reset();

private:
    struct List
    {
        std::string key;
        bool isClass;
        uint32_t count;
        std::vector<HtmlNodeWeakPtr>* target;
    };
    struct Entry
    {
        uint32_t list;
        HtmlNodeWeakPtr node;
    };

    uint32_t listOf(HtmlStringMap<uint32_t>& ids, const std::string& key, bool isClass);

    HtmlStringMap<uint32_t> m_tagLists;
    HtmlStringMap<uint32_t> m_classLists;
    std::vector<List> m_lists;
    std::vector<Entry> m_entries;
    std::vector<std::pair<std::string, HtmlNodeWeakPtr>> m_ids;
    size_t m_tagKeys{ 0 };
    size_t m_keysSeen{ 0 };
};
