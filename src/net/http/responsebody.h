#pragma once

#include "net/http/gzipstream.h"
#include "net/http/httprequest.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace qen::net {

// Collects one response body as it comes off the wire, never holding more
// than maxSize bytes of it: plain bytes are read straight into the final
// string, compressed ones pass through a small buffer into a GzipStream
// that the caller drives in bounded steps.
class ResponseBody
{
public:
    enum class Status
    {
        Ok,
        TooLarge,
        Damaged,
    };

    ResponseBody(uint64_t maxSize, bool compressed, std::optional<uint64_t> announced, bool checksum = false);

    // Where the next read may write, at most `wanted` bytes (never empty
    // while the body is within its limit).
    std::span<char> room(size_t wanted);
    // `count` bytes were written into the last room.
    Status commit(size_t count);
    // Compressed bodies: inflation left from the last commit.
    bool pending() const;
    Status step();
    // The wire carried the whole body.
    Status finish();

    uint64_t received() const { return m_received; }
    uint64_t maxSize() const { return m_maxSize; }
    std::string take();
    // take() into the response, with the CRC-32 where it was kept.
    void takeInto(HttpResponse& response);

private:
    Status status(GzipStream::State state) const;

    uint64_t m_maxSize;
    uint64_t m_received{ 0 };
    // Plain: the string is kept as large as its capacity, m_used of it real.
    std::string m_body;
    size_t m_used{ 0 };
    bool m_checksum{ false };
    uint32_t m_crc32{ 0 };
    std::unique_ptr<GzipStream> m_gzip;
    std::unique_ptr<char[]> m_input;
};

}
