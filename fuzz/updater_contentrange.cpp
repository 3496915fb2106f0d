// Outside bytes as a Content-Range header: either both values are -1 or the
// text had the "bytes <start>-...</...>" shape.
#include "updater/contentrange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string header(reinterpret_cast<const char*>(data), size);
    int64_t start = 0;
    int64_t total = 0;
    const bool shaped = qen::updater::parseContentRange(header, start, total);
    if (!shaped && (start != -1 || total != -1))
        std::abort();
    if (shaped && header.compare(0, 6, "bytes ") != 0)
        std::abort();
    return 0;
}
