// Outside bytes as URLs: the first line parsed as a web-socket or HTTP
// address, the rest resolved against it as a server's Location header. A
// URL that parses prints as one that parses to the same parts.
#include "net/http/httpurl.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using qen::net::HttpUrl;

namespace {

void checkRoundTrip(const HttpUrl& url)
{
    const auto again = HttpUrl::parse(url.toString());
    if (!again || again->scheme != url.scheme || again->host != url.host || again->port != url.port || again->target != url.target)
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string_view first = text.substr(0, newline);
    HttpUrl::ParseError error = HttpUrl::ParseError::None;
    const auto base = HttpUrl::parse(first, &error);
    if (!base)
        return 0;
    checkRoundTrip(*base);
    if (newline == std::string_view::npos)
        return 0;
    if (const auto location = base->resolve(text.substr(newline + 1))) {
        checkRoundTrip(*location);
        (void)location->sameOrigin(*base);
    }
    return 0;
}
