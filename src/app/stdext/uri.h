#pragma once

#include <string>

namespace stdext {

struct url_parts
{
    std::string protocol;
    std::string host;
    std::string port;
    std::string path;
};

// [scheme://]host[:port]/[path]. The scheme is two to five of the letters
// h, t, p, s, w in either case (default "http"); the port defaults to "443"
// for "https" and "wss", else "80". A URL of another shape gives four empty
// fields.
url_parts parse_url(const std::string& url);

}
