#pragma once

#include "script/dialect/rawbuffer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dialect {

// Changes to the source, applied in one pass that copies every other byte.
// At one position, closing insertions come first (inner before outer),
// then opening insertions (outer before inner), then a replacement.
// An edit's text is the concatenation of the pieces given; all texts share
// one buffer, so recording an edit allocates nothing once the buffers are grown.
class Edits
{
public:
    // `sourceSize` sizes the buffers once the first edit is made, so that
    // an edited chunk seldom grows them and a plain one allocates nothing.
    explicit Edits(size_t sourceSize = 0) : m_sourceSize(sourceSize) {}
    ~Edits();
    Edits(const Edits&) = delete;
    Edits& operator=(const Edits&) = delete;

    template<typename... Pieces>
    void insertOpening(uint32_t pos, const Pieces&... text) { add(pos, pos, Opening, text...); }
    template<typename... Pieces>
    void insertClosing(uint32_t pos, const Pieces&... text) { add(pos, pos, Closing, text...); }
    // The replaced bytes' line ends stay, so no line moves.
    template<typename... Pieces>
    void replace(uint32_t begin, uint32_t end, const Pieces&... text) { add(begin, end, Replace, text...); }

    size_t mark() const { return m_count; }
    // The edit made when mark() gave `index` gets other text.
    template<typename... Pieces>
    void setText(size_t index, const Pieces&... text)
    {
        Edit& e = m_edits[index];
        e.textBegin = static_cast<uint32_t>(m_textSize);
        e.textEnd = write(text...);
    }
    void dropFrom(size_t mark) { m_count = mark; }
    bool empty() const { return m_count == 0; }

    std::string apply(std::string_view source);
    // Hands a text that apply gave back, once read, for the next apply on
    // this thread: a chunk after chunk then writes to memory already mapped.
    static void recycle(std::string&& text);

private:
    // A literal's size is known where it is written: no strlen per edit.
    template<size_t N>
    static std::string_view view(const char (&literal)[N]) { return { literal, N - 1 }; }
    static std::string_view view(std::string_view text) { return text; }

    enum Kind : uint8_t { Closing, Opening, Replace };
    // Sequence numbers take the key's low bits: far more edits than any
    // chunk that fits in memory has.
    static constexpr unsigned SeqBits = 30;
    static constexpr uint64_t SeqMask = (uint64_t{ 1 } << SeqBits) - 1;
    // A text is read 16 bytes at a time: the buffer has room past its end.
    static constexpr size_t TextSlack = 16;
    struct Edit
    {
        // Position, kind and sequence number, in that order from the top:
        // the whole order in one compare.
        uint64_t key;
        uint32_t textBegin;
        uint32_t textEnd;
        uint32_t pos() const { return static_cast<uint32_t>(key >> 32); }
        Kind kind() const { return static_cast<Kind>((key >> SeqBits) & 3); }
    };
    template<typename... Pieces>
    void add(uint32_t pos, uint32_t end, Kind kind, const Pieces&... text)
    {
        if (m_count == m_edits.size())
            grow();
        // Openings made later enclose the earlier ones: their sequence
        // numbers are inverted, so that one order sorts every kind.
        const uint64_t seq = kind == Opening ? SeqMask - m_count : m_count;
        Edit& e = m_edits[m_count++];
        e.key = (static_cast<uint64_t>(pos) << 32) | (static_cast<uint64_t>(kind) << SeqBits) | seq;
        if (kind == Replace)
            m_ends[m_count - 1] = end;
        e.textBegin = static_cast<uint32_t>(m_textSize);
        e.textEnd = write(text...);
    }
    // Appends the pieces to the texts with one check of room; gives the end.
    template<typename... Pieces>
    uint32_t write(const Pieces&... text)
    {
        const size_t size = (view(text).size() + ... + 0);
        if (m_textSize + size + TextSlack > m_text.size())
            growText(size);
        char* p = m_text.data() + m_textSize;
        ((p = put(p, view(text))), ...);
        m_textSize += size;
        return static_cast<uint32_t>(m_textSize);
    }

    static char* put(char* p, std::string_view piece)
    {
        // An empty view may hold no pointer, which memcpy must not be given.
        if (!piece.empty())
            std::memcpy(p, piece.data(), piece.size());
        return p + piece.size();
    }

    // Out of line, so that recording an edit is a few stores.
    void grow();
    void growText(size_t size);
    struct Spare;
    static Spare& spare();

    // The first m_count entries are the edits, the first m_textSize bytes
    // their texts.
    RawBuffer<Edit> m_edits;
    // A replacement's end, by its sequence number: the entries stay small.
    RawBuffer<uint32_t> m_ends;
    size_t m_count = 0;
    RawBuffer<char> m_text;
    size_t m_textSize = 0;
    size_t m_sourceSize;
};

}
