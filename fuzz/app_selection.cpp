// Outside bytes as another program's selection answer through the X11
// reader's seam: a property handed out in chunks (format, count, bytes
// after and the data, as a server would), then a text in parts. Nothing may
// pass the limit, and a read must end.
#include "app/platform/x11/x11selectionread.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool byte(uint8_t& out)
    {
        if (m_at >= m_size)
            return false;
        out = m_data[m_at++];
        return true;
    }
    const unsigned char* take(size_t bytes)
    {
        if (bytes > m_size - m_at)
            return nullptr;
        const unsigned char* at = m_data + m_at;
        m_at += bytes;
        return at;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at{ 0 };
};

bool nextChunk(Input& input, x11selection::PropertyChunk& chunk, int& calls)
{
    static constexpr int Formats[] = { 8, 16, 32, 0 };
    uint8_t format = 0, count = 0, remaining = 0;
    if (++calls > 10000 || !input.byte(format) || !input.byte(count) || !input.byte(remaining))
        return false;
    chunk.type = format >> 2;
    chunk.format = Formats[format & 3];
    chunk.count = count;
    chunk.remaining = remaining;
    const size_t stored = chunk.format == 32 ? count * sizeof(long) : count * static_cast<size_t>(chunk.format / 8);
    chunk.data = input.take(stored);
    return chunk.data != nullptr || stored == 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t limit = (data[0] & 1) ? size_t{ 64 } : size_t{ 16u << 20 };
    Input input(data + 1, size - 1);
    int calls = 0;
    const auto fetch = [&](long, x11selection::PropertyChunk& chunk) { return nextChunk(input, chunk, calls); };

    unsigned long type = 0;
    std::string text;
    if (x11selection::readProperty(fetch, limit, type, text) == x11selection::ReadResult::Read && text.size() > limit)
        __builtin_trap();

    const auto next = [&](bool& refused) -> std::optional<std::string> {
        std::string part;
        switch (x11selection::readProperty(fetch, limit, type, part)) {
            case x11selection::ReadResult::Read: return part;
            case x11selection::ReadResult::Refused: refused = true; return std::string();
            case x11selection::ReadResult::Failed: break;
        }
        return std::nullopt;
    };
    bool refused = false;
    if (x11selection::readParts(next, limit, refused).size() > limit)
        __builtin_trap();
    return 0;
}
