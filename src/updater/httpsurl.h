#pragma once

#include <cstdint>
#include <string>

namespace qen::updater {

struct HttpsUrl
{
    std::string host;    // without brackets for an IPv6 literal
    uint16_t port{ 443 };
    std::string target;  // path and query, at least "/"
};

// Only absolute https addresses; the host at most 255 bytes, the path and
// the query at most 2,048 bytes each.
bool parseHttpsUrl(const std::string& url, HttpsUrl& out);

} // namespace qen::updater
