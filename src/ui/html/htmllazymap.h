#pragma once

#include <memory>
#include <utility>

// A map that takes no room beyond one pointer until the first entry is
// stored. Every node carries the three document indexes, but only a root
// fills them.
template<typename Map>
class HtmlLazyMap
{
public:
    using key_type = typename Map::key_type;
    using mapped_type = typename Map::mapped_type;
    using value_type = typename Map::value_type;
    using iterator = typename Map::iterator;
    using const_iterator = typename Map::const_iterator;
    using size_type = typename Map::size_type;

    HtmlLazyMap() = default;

    iterator begin() { return map().begin(); }
    iterator end() { return map().end(); }
    const_iterator begin() const { return view().begin(); }
    const_iterator end() const { return view().end(); }

    bool empty() const { return !m_map || m_map->empty(); }
    size_type size() const { return m_map ? m_map->size() : 0; }

    template<typename Key>
    iterator find(const Key& key)
    {
        return map().find(key);
    }
    template<typename Key>
    const_iterator find(const Key& key) const
    {
        return view().find(key);
    }
    template<typename Key>
    bool contains(const Key& key) const
    {
        return m_map && m_map->contains(key);
    }

    template<typename Key>
    mapped_type& operator[](Key&& key)
    {
        return filled()[std::forward<Key>(key)];
    }
    template<typename Key, typename Value>
    auto insert_or_assign(Key&& key, Value&& value)
    {
        return filled().insert_or_assign(std::forward<Key>(key), std::forward<Value>(value));
    }
    template<typename Key>
    size_type erase(const Key& key)
    {
        return m_map ? m_map->erase(key) : 0;
    }
    void erase(iterator it) { m_map->erase(it); }
    void clear() { m_map.reset(); }
    void reserve(size_type count) { filled().reserve(count); }

private:
    // Readers of a map never filled see one shared empty map; it is never written.
    static Map& none()
    {
        static Map empty;
        return empty;
    }
    Map& map() { return m_map ? *m_map : none(); }
    const Map& view() const { return m_map ? *m_map : none(); }
    Map& filled()
    {
        if (!m_map)
            m_map = std::make_unique<Map>();
        return *m_map;
    }

    std::unique_ptr<Map> m_map;
};
