#pragma once

// A gzip stream of zeros without end: each piece inflates to 1 MiB.
// Benchmarks use it too.

#include <zlib.h>

#include <string>

class ZeroGzip
{
public:
    ZeroGzip() { deflateInit2(&m_stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); }
    ~ZeroGzip() { deflateEnd(&m_stream); }

    ZeroGzip(const ZeroGzip&) = delete;
    ZeroGzip& operator=(const ZeroGzip&) = delete;

    std::string next()
    {
        static const std::string zeros(1u << 20, '\0');
        std::string piece;
        char out[16 << 10];
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        m_stream.avail_in = static_cast<uInt>(zeros.size());
        do {
            m_stream.next_out = reinterpret_cast<Bytef*>(out);
            m_stream.avail_out = sizeof(out);
            deflate(&m_stream, Z_SYNC_FLUSH);
            piece.append(out, sizeof(out) - m_stream.avail_out);
        } while (m_stream.avail_out == 0);
        return piece;
    }

private:
    z_stream m_stream{};
};
