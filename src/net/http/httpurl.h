#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qen::net {

// An absolute http, https, ws or wss URL split for the transport.
struct HttpUrl
{
    std::string scheme; // lower case
    std::string host;   // without the brackets of an IPv6 literal
    uint16_t port{ 0 };
    std::string target; // path and query, at least "/"

    bool secure() const { return scheme == "https" || scheme == "wss"; }
    bool sameOrigin(const HttpUrl& other) const;
    // "host" or "host:port" when the port is not the scheme's default.
    std::string hostHeader() const;
    std::string toString() const;

    enum class ParseError { None, Malformed, UnknownScheme };
    static std::optional<HttpUrl> parse(std::string_view url, ParseError* error = nullptr);
    // A Location value against this URL: absolute, scheme-relative, absolute path or relative path.
    std::optional<HttpUrl> resolve(std::string_view location) const;
};

bool isIpLiteral(const std::string& host);

}
