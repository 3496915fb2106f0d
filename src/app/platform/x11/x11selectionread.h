#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// The reading of another program's selection answer, apart from the
// connection: the property in chunks as XGetWindowProperty hands them out,
// and a text sent in parts (INCR), both under a size limit.
namespace x11selection {

struct PropertyChunk
{
    unsigned long type{ 0 };
    int format{ 0 };
    unsigned long count{ 0 };
    unsigned long remaining{ 0 };
    // Valid until the next fetch.
    const unsigned char* data{ nullptr };
};

// Fetches the property from the offset on, in 32-bit units; false when the
// read fails.
using FetchChunk = std::function<bool(long offset, PropertyChunk& chunk)>;

enum class ReadResult { Read, Failed, Refused };

// Longs come as longs whatever their format says: format 32 holds
// sizeof(long) bytes an item in memory.
ReadResult readProperty(const FetchChunk& fetch, size_t limit, unsigned long& type, std::string& out);

// The next part of a text in parts; nullopt when none came in time, a
// refused read as `refused`.
using NextPart = std::function<std::optional<std::string>(bool& refused)>;

// The parts until the empty one; empty when a part is missing or the text
// passes the limit, which `refused` then tells.
std::string readParts(const NextPart& next, size_t limit, bool& refused);

}
