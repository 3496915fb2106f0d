// Outside bytes as an HTTP response head and body, read by the client's
// response parser with its limits from a stream that hands them over in
// pieces (the first byte picks the piece size), then inflated when the head
// asks for gzip or deflate.
#include "app/core/logger.h"
#include "net/http/gzipbody.h"
#include "net/http/stringbody.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

namespace bhttp = boost::beast::http;

constexpr uint32_t MaxHeader = 64u << 10;
// The client's cap is far above anything an input can declare and send.
constexpr uint64_t MaxBody = 2ull << 30;

// A synchronous stream over the input; its end reads as the peer closing.
class PieceStream
{
public:
    PieceStream(const uint8_t* data, size_t size, size_t piece) : m_data(data), m_size(size), m_piece(piece) {}

    template<class Buffers>
    size_t read_some(const Buffers& buffers, boost::system::error_code& ec)
    {
        if (m_offset == m_size) {
            ec = boost::asio::error::eof;
            return 0;
        }
        const size_t n = boost::asio::buffer_copy(
            buffers, boost::asio::buffer(m_data + m_offset, std::min(m_piece, m_size - m_offset)));
        m_offset += n;
        ec = {};
        return n;
    }
    template<class Buffers>
    size_t read_some(const Buffers& buffers)
    {
        boost::system::error_code ec;
        const size_t n = read_some(buffers, ec);
        if (ec)
            throw boost::system::system_error(ec);
        return n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_piece;
    size_t m_offset{ 0 };
};

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_logger.setLevel(Fw::LogFatal);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    static constexpr size_t Pieces[] = { 1, 7, 512, 65536 };
    PieceStream stream(data + 1, size - 1, Pieces[data[0] & 3]);
    boost::beast::flat_buffer buffer;
    bhttp::response_parser<qen::net::ReservingStringBody> parser;
    parser.body_limit(MaxBody);
    parser.header_limit(MaxHeader);
    boost::system::error_code ec;
    bhttp::read_header(stream, buffer, parser, ec);
    if (ec)
        return 0;
    std::string encoding;
    if (const auto field = parser.get().find(bhttp::field::content_encoding); field != parser.get().end())
        encoding = std::string(field->value());
    // The end of the input ends an unsized body, as a closing peer does.
    while (!parser.is_done() && !ec)
        bhttp::read_some(stream, buffer, parser, ec);
    std::string body = std::move(parser.get().body());
    if ((encoding == "gzip" || encoding == "deflate") && !body.empty()) {
        const std::string before = body;
        if (!qen::net::inflateHttpBody(body, MaxBody) && body != before)
            __builtin_trap();
    }
    return 0;
}
