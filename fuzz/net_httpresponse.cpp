// Outside bytes as an HTTP response head and body, read the way the client
// reads them (head parser with its limits, then the body straight into its
// place, through the chunk parser when chunked) from a stream that hands
// them over in pieces (the first byte picks the piece size); the body
// inflates step by step when the head asks for gzip or deflate.
#include "app/core/logger.h"
#include "net/http/responsebody.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

namespace bhttp = boost::beast::http;

constexpr uint32_t MaxHeader = 64u << 10;
// Small enough that a compressed input can reach it.
constexpr uint64_t MaxBody = 64ull << 20;
constexpr size_t ReadChunk = 64u << 10;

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
    bhttp::response_parser<bhttp::empty_body> head;
    head.body_limit(boost::none);
    head.header_limit(MaxHeader);
    boost::system::error_code ec;
    bhttp::read_header(stream, buffer, head, ec);
    if (ec || head.is_done())
        return 0;
    const auto length = head.content_length();
    if (length && *length > MaxBody)
        return 0;
    const std::string encoding(head.get()[bhttp::field::content_encoding]);
    qen::net::ResponseBody body(MaxBody, encoding == "gzip" || encoding == "deflate",
                      length ? std::optional<uint64_t>(*length) : std::nullopt);
    // What a read allows, in the client's steps.
    const auto absorb = [&body](qen::net::ResponseBody::Status status) {
        while (status == qen::net::ResponseBody::Status::Ok && body.pending())
            status = body.step();
        return status == qen::net::ResponseBody::Status::Ok;
    };

    if (head.chunked()) {
        bhttp::response_parser<bhttp::buffer_body> parser(std::move(head));
        parser.body_limit(boost::none);
        while (!parser.is_done()) {
            const auto room = body.room(ReadChunk);
            parser.get().body().data = room.data();
            parser.get().body().size = room.size();
            parser.get().body().more = true;
            bhttp::read_some(stream, buffer, parser, ec);
            if (ec == bhttp::error::need_buffer)
                ec = {};
            if (ec || !absorb(body.commit(room.size() - parser.get().body().size)))
                return 0;
        }
    } else {
        uint64_t left = length.value_or(UINT64_MAX);
        while (buffer.size() > 0 && left > 0) {
            const auto room = body.room(static_cast<size_t>(std::min<uint64_t>(buffer.size(), left)));
            const size_t copied = boost::asio::buffer_copy(boost::asio::buffer(room.data(), room.size()), buffer.data());
            buffer.consume(copied);
            left -= copied;
            if (!absorb(body.commit(copied)))
                return 0;
        }
        while (left > 0) {
            const auto room = body.room(static_cast<size_t>(std::min<uint64_t>(ReadChunk, left)));
            const size_t bytes = stream.read_some(boost::asio::buffer(room.data(), room.size()), ec);
            if (ec)
                break;
            left -= bytes;
            if (!absorb(body.commit(bytes)))
                return 0;
        }
        if (ec && length)
            return 0;
    }
    if (body.finish() == qen::net::ResponseBody::Status::Ok && body.take().size() > MaxBody)
        __builtin_trap();
    return 0;
}
