#include "app/platform/x11/x11selectionread.h"

namespace x11selection {

ReadResult readProperty(const FetchChunk& fetch, size_t limit, unsigned long& type, std::string& out)
{
    out.clear();
    long offset = 0;
    while (true) {
        PropertyChunk chunk;
        if (!fetch(offset, chunk))
            return ReadResult::Failed;
        type = chunk.type;
        // Only these formats exist; another would never move the offset on.
        if (chunk.format != 8 && chunk.format != 16 && chunk.format != 32)
            return chunk.count == 0 && chunk.remaining == 0 ? ReadResult::Read : ReadResult::Failed;
        if (chunk.count > 0 && !chunk.data)
            return ReadResult::Failed;
        const size_t bytes = chunk.count * static_cast<size_t>(chunk.format / 8);
        const size_t stored = chunk.format == 32 ? chunk.count * sizeof(long) : bytes;
        if (chunk.count > limit || stored > limit - out.size())
            return ReadResult::Refused;
        out.append(reinterpret_cast<const char*>(chunk.data), stored);
        if (chunk.remaining == 0)
            return ReadResult::Read;
        // A chunk that moves no further would ask for the same bytes for ever.
        if (bytes < 4)
            return ReadResult::Failed;
        offset += static_cast<long>(bytes / 4);
    }
}

std::string readParts(const NextPart& next, size_t limit, bool& refused)
{
    refused = false;
    std::string result;
    while (true) {
        bool partRefused = false;
        const std::optional<std::string> part = next(partRefused);
        if (!part)
            return {};
        if (partRefused || part->size() > limit - result.size()) {
            refused = true;
            return {};
        }
        if (part->empty())
            return result;
        result += *part;
    }
}

}
