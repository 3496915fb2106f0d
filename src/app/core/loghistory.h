#pragma once

#include "app/const.h"

#include <cstddef>
#include <compare>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// The last lines logged, oldest first, in a ring of fixed capacity: once
// full, a new line takes the oldest one's place and its text buffer, so a
// steady stream of lines allocates nothing.
class LogHistory
{
public:
    struct Line
    {
        Fw::LogLevel level;
        std::string message;
        int64_t when;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Line;
        using difference_type = std::ptrdiff_t;
        using pointer = const Line*;
        using reference = const Line&;

        const_iterator() = default;
        const_iterator(const LogHistory* history, difference_type index) : m_history(history), m_index(index) {}
        reference operator*() const { return (*m_history)[static_cast<size_t>(m_index)]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type offset) const { return *(*this + offset); }
        const_iterator& operator+=(difference_type offset)
        {
            m_index += offset;
            return *this;
        }
        const_iterator& operator-=(difference_type offset) { return *this += -offset; }
        const_iterator& operator++() { return *this += 1; }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --*this;
            return before;
        }
        friend const_iterator operator+(const_iterator at, difference_type offset) { return at += offset; }
        friend const_iterator operator+(difference_type offset, const_iterator at) { return at += offset; }
        friend const_iterator operator-(const_iterator at, difference_type offset) { return at -= offset; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_index - b.m_index; }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        auto operator<=>(const const_iterator& other) const { return m_index <=> other.m_index; }

    private:
        const LogHistory* m_history{ nullptr };
        difference_type m_index{ 0 };
    };

    explicit LogHistory(size_t capacity) : m_capacity(capacity) {}

    // Texts longer than maxLength are kept cut there (never inside a UTF-8
    // sequence) with "..." after them.
    void add(Fw::LogLevel level, std::string_view message, int64_t when, size_t maxLength)
    {
        Line* line;
        if (m_lines.size() < m_capacity) {
            line = &m_lines.emplace_back();
        } else {
            line = &m_lines[m_first];
            m_first = (m_first + 1) % m_capacity;
        }
        line->level = level;
        line->when = when;
        if (message.size() <= maxLength) {
            line->message.assign(message);
            return;
        }
        size_t end = maxLength;
        while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80)
            --end;
        line->message.assign(message.substr(0, end));
        line->message += "...";
    }

    size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    const Line& operator[](size_t index) const { return m_lines[(m_first + index) % m_lines.size()]; }
    const Line& front() const { return (*this)[0]; }
    const Line& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, static_cast<std::ptrdiff_t>(size()) }; }

private:
    size_t m_capacity;
    size_t m_first{ 0 };
    std::vector<Line> m_lines;
};
