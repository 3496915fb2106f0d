#include "net/http/httpexchange.h"

#include "net/http/httpurl.h"
#include "net/http/credentialheader.h"
#include "net/http/netstream.h"
#include "net/http/responsebody.h"
#include "net/http/tcpconnect.h"
#include "net/http/tlsverify.h"
#include "net/http/watchdog.h"

#include "app/stdext/format.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

namespace qen::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto Tuple = asio::as_tuple(asio::use_awaitable);
constexpr uint32_t MaxHeader = 64u << 10;
// Large reads straight into the body mean few system calls per megabyte.
constexpr size_t ReadChunk = 1u << 20;
// The head, and the framing of chunked bodies, pass through this one.
constexpr size_t HeadBuffer = 64u << 10;

struct Target
{
    HttpUrl url;
    std::string verb;
    HttpHeaders headers;
    std::string body;
};

void fail(HttpResponse& response, HttpError error, std::string message)
{
    response.error = error;
    response.errorMessage = std::move(message);
}

// The watchdog's reason wins: a closed socket is only its symptom.
void failOperation(HttpResponse& response, const Watchdog& watch, HttpError fallback, std::string message)
{
    const HttpError reason = watch.reason();
    if (reason == HttpError::Canceled)
        fail(response, reason, "canceled");
    else if (reason != HttpError::None)
        fail(response, reason, std::string(httpErrorName(reason)));
    else
        fail(response, fallback, std::move(message));
}

void failOperation(HttpResponse& response, const Watchdog& watch, HttpError fallback, const std::string& what,
                   const boost::system::error_code& ec)
{
    failOperation(response, watch, fallback, stdext::format("{}: {}", what, ec.message()));
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Limits
{
    uint64_t maxBody;
};

void failTooLarge(HttpResponse& response, uint64_t limit)
{
    fail(response, HttpError::TooLarge, stdext::format("Response body larger than {} bytes", limit));
}

// Ends a body that arrived or failed: the status decides what the response keeps.
bool settle(HttpResponse& response, ResponseBody& body, ResponseBody::Status status)
{
    switch (status) {
        case ResponseBody::Status::Ok: return true;
        case ResponseBody::Status::TooLarge: failTooLarge(response, body.maxSize()); return false;
        case ResponseBody::Status::Damaged:
            fail(response, HttpError::DecompressFailed, std::string(httpErrorName(HttpError::DecompressFailed)));
            return false;
    }
    return false;
}

// After each read: the inflation that read allows, in steps that let the
// context's other work (the watchdog, other requests, web sockets) run in
// between, then progress. False when the transfer is to end here.
asio::awaitable<bool> absorb(ResponseBody& body, ResponseBody::Status status, Watchdog& watch,
                             const HttpRequestArgs& args, int64_t total, HttpResponse& response)
{
    while (status == ResponseBody::Status::Ok && body.pending()) {
        status = body.step();
        co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        if (args.cancel.load())
            watch.trip(HttpError::Canceled);
        if (watch.reason() != HttpError::None) {
            failOperation(response, watch, HttpError::ReceiveFailed, "Receive failed");
            co_return false;
        }
    }
    if (!settle(response, body, status))
        co_return false;
    if (args.onProgress && !args.onProgress(static_cast<int64_t>(body.received()), total)) {
        body.takeInto(response);
        fail(response, HttpError::Aborted, std::string(httpErrorName(HttpError::Aborted)));
        co_return false;
    }
    co_return true;
}

bool endOfStream(const boost::system::error_code& ec)
{
    // A TLS peer that ends an unsized body without close_notify.
    return ec == asio::error::eof || ec == asio::ssl::error::stream_truncated;
}

// A sized or unsized (read to the end) body, read straight into its place.
asio::awaitable<void> readRawBody(NetStream& stream, beast::flat_buffer& buffer, ResponseBody& body,
                                  std::optional<uint64_t> length, Watchdog& watch, const HttpRequestArgs& args,
                                  HttpResponse& response)
{
    const int64_t total = length ? static_cast<int64_t>(*length) : 0;
    uint64_t left = length.value_or(UINT64_MAX);
    // What came with the header first.
    while (buffer.size() > 0 && left > 0) {
        const auto room = body.room(static_cast<size_t>(std::min<uint64_t>(buffer.size(), left)));
        const size_t copied = asio::buffer_copy(asio::buffer(room.data(), room.size()), buffer.data());
        buffer.consume(copied);
        left -= copied;
        if (!co_await absorb(body, body.commit(copied), watch, args, total, response))
            co_return;
    }
    while (left > 0) {
        const auto room = body.room(static_cast<size_t>(std::min<uint64_t>(ReadChunk, left)));
        auto [ec, bytes] = co_await stream.async_read_some(asio::buffer(room.data(), room.size()), Tuple);
        if (ec && !length && endOfStream(ec))
            break;
        if (ec) {
            body.takeInto(response);
            failOperation(response, watch, HttpError::ReceiveFailed, "Receive failed", ec);
            co_return;
        }
        left -= bytes;
        if (!co_await absorb(body, body.commit(bytes), watch, args, total, response))
            co_return;
    }
    if (settle(response, body, body.finish()))
        body.takeInto(response);
}

// A chunked body: the parser takes the framing off, writing into the body's room.
asio::awaitable<void> readChunkedBody(NetStream& stream, beast::flat_buffer& buffer,
                                      bhttp::response_parser<bhttp::empty_body>& head, ResponseBody& body,
                                      Watchdog& watch, const HttpRequestArgs& args, HttpResponse& response)
{
    bhttp::response_parser<bhttp::buffer_body> parser(std::move(head));
    parser.body_limit(boost::none);
    while (!parser.is_done()) {
        const auto room = body.room(ReadChunk);
        parser.get().body().data = room.data();
        parser.get().body().size = room.size();
        parser.get().body().more = true;
        auto [ec, bytes] = co_await bhttp::async_read_some(stream, buffer, parser, Tuple);
        (void)bytes;
        if (ec == bhttp::error::need_buffer)
            ec = {};
        if (ec) {
            body.takeInto(response);
            failOperation(response, watch, HttpError::ReceiveFailed, "Receive failed", ec);
            co_return;
        }
        const size_t written = room.size() - parser.get().body().size;
        if (!co_await absorb(body, body.commit(written), watch, args, 0, response))
            co_return;
    }
    if (settle(response, body, body.finish()))
        body.takeInto(response);
}

// Plain or TLS, one stream type: the HTTP reads and writes compile once.
asio::awaitable<void> transfer(NetStream& stream, Watchdog& watch, const Target& target, const HttpRequestArgs& args,
                               const Limits& limits, HttpResponse& response)
{
    bhttp::request<bhttp::string_body> request{ bhttp::string_to_verb(target.verb), target.url.target, 11 };
    if (request.method() == bhttp::verb::unknown)
        request.method_string(target.verb);
    request.set(bhttp::field::host, target.url.hostHeader());
    for (const auto& [name, value] : target.headers)
        request.set(name, value);
    if (args.compress && request.find(bhttp::field::accept_encoding) == request.end())
        request.set(bhttp::field::accept_encoding, "gzip");
    request.body() = target.body;
    if (!target.body.empty() || target.verb == "POST" || target.verb == "PUT")
        request.prepare_payload();

    auto [writeError, written] = co_await bhttp::async_write(stream, request, Tuple);
    (void)written;
    if (writeError) {
        failOperation(response, watch, HttpError::SendFailed, "Send failed", writeError);
        co_return;
    }

    beast::flat_buffer buffer;
    // Reads take what the buffer has room for; a small one means many tiny reads.
    buffer.reserve(HeadBuffer);
    bhttp::response_parser<bhttp::empty_body> head;
    head.body_limit(boost::none);
    head.header_limit(MaxHeader);
    auto [headerError, headerBytes] = co_await bhttp::async_read_header(stream, buffer, head, Tuple);
    (void)headerBytes;
    if (headerError) {
        failOperation(response, watch, HttpError::ReceiveFailed, "Receive failed", headerError);
        co_return;
    }
    response.status = static_cast<int>(head.get().result_int());
    for (const auto& field : head.get())
        response.headers[std::string(field.name_string())] = std::string(field.value());
    if (head.is_done())
        co_return;

    const auto length = head.content_length();
    if (length && *length > limits.maxBody) {
        failTooLarge(response, limits.maxBody);
        co_return;
    }
    const std::string encoding(head.get()[bhttp::field::content_encoding]);
    const bool compressed = args.compress && (encoding == "gzip" || encoding == "deflate");
    ResponseBody body(limits.maxBody, compressed, length ? std::optional<uint64_t>(*length) : std::nullopt, args.checksum);
    if (head.chunked())
        co_await readChunkedBody(stream, buffer, head, body, watch, args, response);
    else
        co_await readRawBody(stream, buffer, body, length ? std::optional<uint64_t>(*length) : std::nullopt, watch,
                             args, response);
}

asio::awaitable<void> exchange(asio::ssl::context& tls, const Target& target, const HttpRequestArgs& args,
                               const Limits& limits, HttpResponse& response)
{
    const auto executor = co_await asio::this_coro::executor;
    auto watch = std::make_shared<Watchdog>(executor, &args.cancel);
    Watchdog::Guard guard{ *watch };
    watch->setDeadline(Watchdog::Clock::now() + args.connectTimeout, HttpError::ConnectTimeout);
    watch->start();

    const HttpUrl& url = target.url;
    beast::tcp_stream socket(executor);
    const ConnectFailure failure = co_await connectTcp(url, *watch, socket);
    if (failure.error != HttpError::None) {
        failOperation(response, *watch, failure.error, failure.message);
        co_return;
    }

    NetStream stream = url.secure() ? NetStream(std::move(socket), tls) : NetStream(std::move(socket));
    watch->setAbort([&] {
        boost::system::error_code ignored;
        stream.tcp().socket().close(ignored);
    });
    if (url.secure()) {
        if (!prepareTlsClient(stream.tls()->native_handle(), url.host)) {
            fail(response, HttpError::TlsFailed, "TLS set-up failed");
            co_return;
        }
        auto [handshakeError] = co_await stream.async_handshake(asio::ssl::stream_base::client, Tuple);
        if (handshakeError) {
            failOperation(response, *watch, HttpError::TlsFailed, "TLS handshake failed", handshakeError);
            co_return;
        }
    }
    watch->setDeadline(Watchdog::Clock::now() + args.transferTimeout, HttpError::TransferTimeout);
    co_await transfer(stream, *watch, target, args, limits, response);
}

std::string headerValue(const HttpHeaders& headers, const std::string& name)
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

}

asio::awaitable<void> performHttpRequest(asio::ssl::context& tls, const HttpRequestArgs& args, HttpResponse& response,
                                         uint64_t maxBody)
{
    const Limits limits{ maxBody };
    HttpUrl::ParseError parseError;
    auto url = HttpUrl::parse(args.url, &parseError);
    if (!url || url->scheme == "ws" || url->scheme == "wss") {
        if (parseError == HttpUrl::ParseError::Malformed)
            fail(response, HttpError::InvalidUrl, stdext::format("Invalid URL: {}", args.url));
        else
            fail(response, HttpError::UnsupportedScheme, stdext::format("Unsupported scheme in URL: {}", args.url));
        co_return;
    }

    Target target{ std::move(*url), args.verb, args.headers, args.body };
    for (int redirects = 0;; ++redirects) {
        response = HttpResponse();
        if (args.cancel.load()) {
            fail(response, HttpError::Canceled, "canceled");
            co_return;
        }
        co_await exchange(tls, target, args, limits, response);
        if (response.error != HttpError::None)
            co_return;
        if (!args.followRedirects || !isRedirect(response.status))
            break;
        const std::string location = headerValue(response.headers, "Location");
        if (location.empty())
            break;
        if (redirects >= args.maxRedirects) {
            fail(response, HttpError::TooManyRedirects, stdext::format("Too many redirects ({})", redirects + 1));
            co_return;
        }
        auto next = target.url.resolve(location);
        if (!next || next->scheme == "ws" || next->scheme == "wss") {
            fail(response, HttpError::InvalidUrl, stdext::format("Invalid redirect location: {}", location));
            co_return;
        }
        if (target.url.secure() && !next->secure()) {
            fail(response, HttpError::InsecureRedirect,
                 stdext::format("Redirect from https to http refused: {}", next->toString()));
            co_return;
        }
        if (!target.url.sameOrigin(*next))
            std::erase_if(target.headers, [](const auto& header) { return isCredentialHeader(header.first); });
        if (response.status == 303 || ((response.status == 301 || response.status == 302) && target.verb == "POST")) {
            target.verb = "GET";
            target.body.clear();
            target.headers.erase("Content-Type");
        }
        target.url = std::move(*next);
    }

}

}
