#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dialect {

// Changes to the source, applied in one pass that copies every other byte.
// At one position, closing insertions come first (inner before outer),
// then opening insertions (outer before inner), then a replacement.
class Edits
{
public:
    void insertOpening(uint32_t pos, std::string text) { add(pos, pos, Opening, std::move(text)); }
    void insertClosing(uint32_t pos, std::string text) { add(pos, pos, Closing, std::move(text)); }
    // The replaced bytes' line ends stay, so no line moves.
    void replace(uint32_t begin, uint32_t end, std::string text) { add(begin, end, Replace, std::move(text)); }

    size_t mark() const { return m_edits.size(); }
    // The edit made when mark() gave `index` gets other text.
    void setText(size_t index, std::string text) { m_edits[index].text = std::move(text); }
    void dropFrom(size_t mark) { m_edits.resize(mark); }
    bool empty() const { return m_edits.empty(); }

    std::string apply(std::string_view source);

private:
    enum Kind : uint8_t { Closing, Opening, Replace };
    struct Edit
    {
        uint32_t pos;
        uint32_t end;
        Kind kind;
        uint32_t seq;
        std::string text;
    };
    void add(uint32_t pos, uint32_t end, Kind kind, std::string text)
    {
        m_edits.push_back({ pos, end, kind, static_cast<uint32_t>(m_edits.size()), std::move(text) });
    }

    std::vector<Edit> m_edits;
};

}
