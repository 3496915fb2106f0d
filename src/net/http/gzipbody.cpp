#include "net/http/gzipbody.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace qen::net {

bool inflateHttpBody(std::string& body, size_t maxSize)
{
    // One byte of room past the limit tells a body of exactly maxSize from
    // a longer one, so the buffer never grows beyond that.
    const size_t limit = maxSize == std::numeric_limits<size_t>::max() ? maxSize : maxSize + 1;
    z_stream stream{};
    // 32 + 15: detect gzip or zlib headers, full window.
    if (inflateInit2(&stream, 32 + 15) != Z_OK)
        return false;

    std::string out;
    out.resize(std::min(limit, std::max<size_t>(body.size() * 3, 4096)));
    stream.next_in = reinterpret_cast<Bytef*>(body.data());
    int result = Z_OK;
    size_t inputLeft = body.size();
    while (true) {
        const uInt chunkIn = static_cast<uInt>(std::min<size_t>(inputLeft, std::numeric_limits<uInt>::max()));
        stream.avail_in = chunkIn;
        if (stream.total_out == out.size()) {
            if (out.size() >= limit) {
                inflateEnd(&stream);
                return false;
            }
            out.resize(out.size() > limit / 2 ? limit : out.size() * 2);
        }
        const size_t room = out.size() - stream.total_out;
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(std::min<size_t>(room, std::numeric_limits<uInt>::max()));
        result = inflate(&stream, Z_NO_FLUSH);
        inputLeft -= chunkIn - stream.avail_in;
        if (result == Z_STREAM_END)
            break;
        if (result != Z_OK && !(result == Z_BUF_ERROR && stream.avail_out == 0)) {
            inflateEnd(&stream);
            return false;
        }
        if (result == Z_OK && inputLeft == 0 && stream.avail_in == 0 && stream.avail_out != 0) {
            // Input ended before the stream did.
            inflateEnd(&stream);
            return false;
        }
    }
    const size_t total = stream.total_out;
    inflateEnd(&stream);
    if (total > maxSize)
        return false;
    out.resize(total);
    body = std::move(out);
    return true;
}

}
