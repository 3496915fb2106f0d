#include "net/http/gzipstream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace qen::net {

namespace {

// Output grows in pieces rather than by reallocation, so a body near its
// limit never needs room for two copies of itself while it arrives.
constexpr size_t FirstPiece = 16u << 10;
constexpr size_t LargestPiece = 4u << 20;

}

GzipStream::GzipStream(size_t maxSize) : m_zlib(std::make_unique<z_stream_s>()), m_maxSize(maxSize)
{
    // 32 + 15: detect gzip or zlib headers, full window.
    m_zlibReady = inflateInit2(m_zlib.get(), 32 + 15) == Z_OK;
    if (!m_zlibReady)
        m_state = State::Damaged;
}

GzipStream::~GzipStream()
{
    if (m_zlibReady)
        inflateEnd(m_zlib.get());
}

void GzipStream::feed(const char* data, size_t size)
{
    // Whatever follows the end of the stream is not part of the body.
    if (m_state != State::NeedInput)
        return;
    m_input = data;
    m_inputLeft = size;
    if (size > 0)
        m_state = State::Working;
}

GzipStream::Piece& GzipStream::pieceWithRoom()
{
    if (m_pieces.empty() || m_pieces.back().used == m_pieces.back().capacity) {
        const size_t capacity = m_pieces.empty() ? FirstPiece : std::min(m_pieces.back().capacity * 2, LargestPiece);
        m_pieces.push_back({ std::make_unique<char[]>(capacity), capacity, 0 });
    }
    return m_pieces.back();
}

GzipStream::State GzipStream::step(size_t budget)
{
    if (m_state != State::Working)
        return m_state;
    z_stream_s& zs = *m_zlib;
    size_t produced = 0;
    while (produced < budget) {
        // One byte past the limit is enough to tell that the body is too large.
        const size_t allowed = m_maxSize == std::numeric_limits<size_t>::max() ? m_maxSize : m_maxSize + 1;
        if (m_total >= allowed) {
            m_state = State::TooLarge;
            return m_state;
        }
        Piece& piece = pieceWithRoom();
        const size_t room = std::min({ piece.capacity - piece.used, budget - produced, allowed - m_total,
                                       size_t{ std::numeric_limits<uInt>::max() } });
        const size_t inChunk = std::min<size_t>(m_inputLeft, std::numeric_limits<uInt>::max());
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m_input));
        zs.avail_in = static_cast<uInt>(inChunk);
        zs.next_out = reinterpret_cast<Bytef*>(piece.data.get() + piece.used);
        zs.avail_out = static_cast<uInt>(room);
        const int result = inflate(&zs, Z_NO_FLUSH);
        const size_t consumed = inChunk - zs.avail_in;
        const size_t written = room - zs.avail_out;
        m_input += consumed;
        m_inputLeft -= consumed;
        piece.used += written;
        m_total += written;
        produced += written;
        if (m_total > m_maxSize) {
            m_state = State::TooLarge;
            return m_state;
        }
        if (result == Z_STREAM_END) {
            m_state = State::Done;
            return m_state;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            m_state = State::Damaged;
            return m_state;
        }
        // Room left over means zlib ran out of input, not of space.
        if (zs.avail_out != 0 && m_inputLeft == 0) {
            m_state = State::NeedInput;
            return m_state;
        }
        if (result == Z_BUF_ERROR && written == 0 && consumed == 0) {
            m_state = State::Damaged;
            return m_state;
        }
    }
    return m_state;
}

GzipStream::State GzipStream::finish()
{
    if (m_state == State::NeedInput || m_state == State::Working)
        m_state = State::Damaged;
    return m_state;
}

std::string GzipStream::take()
{
    std::string out;
    out.reserve(m_total);
    for (auto& piece : m_pieces) {
        out.append(piece.data.get(), piece.used);
        piece.data.reset();
    }
    m_pieces.clear();
    m_total = 0;
    return out;
}

}
