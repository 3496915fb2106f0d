#include "net/http/responsebody.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace qen::net {

namespace {

// A bogus Content-Length may not allocate on its own beyond this.
constexpr uint64_t MaxReserve = 256ull << 20;
constexpr size_t FirstGrowth = 64u << 10;
constexpr size_t InputBuffer = 64u << 10;
// About a few milliseconds of inflation between two looks at the cancel flag.
constexpr size_t InflateStep = 4u << 20;

// Grows the body to `size`. A large body is fresh memory written once from
// start to end: in 2 MiB pages the kernel takes one fault where it would
// take 512, so the new room is advised so before it is first touched.
void growTo(std::string& body, size_t size)
{
    body.reserve(size);
#ifdef __linux__
    constexpr size_t Large = 2u << 20;
    if (body.capacity() - body.size() >= 2 * Large) {
        const auto start = reinterpret_cast<uintptr_t>(body.data());
        const uintptr_t first = (start + body.size() + Large - 1) & ~(Large - 1);
        const uintptr_t end = (start + body.capacity()) & ~(Large - 1);
        if (end > first)
            ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#endif
    body.resize(size);
}

}

ResponseBody::ResponseBody(uint64_t maxSize, bool compressed, std::optional<uint64_t> announced, bool checksum)
    : m_maxSize(maxSize), m_checksum(checksum && !compressed)
{
    if (compressed) {
        m_gzip = std::make_unique<GzipStream>(static_cast<size_t>(std::min<uint64_t>(maxSize, SIZE_MAX)));
        m_input = std::make_unique<char[]>(InputBuffer);
    } else if (announced) {
        growTo(m_body, static_cast<size_t>(std::min({ *announced, maxSize, MaxReserve })));
    }
}

std::span<char> ResponseBody::room(size_t wanted)
{
    if (m_gzip)
        return { m_input.get(), std::min(wanted, InputBuffer) };
    // One byte past the limit is room enough to learn that the body is too large.
    const uint64_t allowed = m_maxSize == UINT64_MAX ? m_maxSize : m_maxSize + 1;
    if (m_used == m_body.size() && m_used < allowed) {
        const uint64_t grown = std::max<uint64_t>(FirstGrowth, static_cast<uint64_t>(m_body.size()) * 2);
        growTo(m_body, static_cast<size_t>(std::min(grown, allowed)));
    }
    return { m_body.data() + m_used, std::min(wanted, m_body.size() - m_used) };
}

ResponseBody::Status ResponseBody::commit(size_t count)
{
    m_received += count;
    if (m_gzip) {
        m_gzip->feed(m_input.get(), count);
        return status(m_gzip->state());
    }
    if (m_checksum)
        m_crc32 = libdeflate_crc32(m_crc32, m_body.data() + m_used, count);
    m_used += count;
    return m_used > m_maxSize ? Status::TooLarge : Status::Ok;
}

bool ResponseBody::pending() const
{
    return m_gzip && m_gzip->state() == GzipStream::State::Working;
}

ResponseBody::Status ResponseBody::step()
{
    return m_gzip ? status(m_gzip->step(InflateStep)) : Status::Ok;
}

ResponseBody::Status ResponseBody::finish()
{
    // An empty compressed body (a HEAD-like reply, a 204) is an empty body.
    if (!m_gzip || m_received == 0)
        return Status::Ok;
    return status(m_gzip->finish());
}

ResponseBody::Status ResponseBody::status(GzipStream::State state) const
{
    switch (state) {
        case GzipStream::State::TooLarge: return Status::TooLarge;
        case GzipStream::State::Damaged: return Status::Damaged;
        default: return Status::Ok;
    }
}

void ResponseBody::takeInto(HttpResponse& response)
{
    response.bodyCrc32 = m_checksum ? std::optional<uint32_t>(m_crc32) : std::nullopt;
    response.body = take();
}

std::string ResponseBody::take()
{
    if (m_gzip)
        return m_gzip->take();
    m_body.resize(m_used);
    m_used = 0;
    return std::move(m_body);
}

}
