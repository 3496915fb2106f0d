#include "updater/httpsurl.h"

namespace qen::updater {

namespace {

constexpr size_t MaxHost = 255;
constexpr size_t MaxPart = 2048;

bool plainPort(const std::string& text, uint16_t& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// No blanks or control bytes: they would break the request line.
bool printable(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

bool parseHttpsUrl(const std::string& url, HttpsUrl& out)
{
    static const std::string scheme = "https://";
    if (url.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != scheme[i])
            return false;
    }
    const size_t authorityEnd = url.find_first_of("/?#", scheme.size());
    const std::string authority = url.substr(scheme.size(), authorityEnd - scheme.size());
    if (authority.find('@') != std::string::npos)
        return false;
    std::string host;
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            port = authority.substr(close + 2);
            if (port.empty())
                return false;
        }
    } else {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            port = authority.substr(colon + 1);
            if (port.empty())
                return false;
        }
    }
    if (host.empty() || host.size() > MaxHost)
        return false;
    if (!printable(host))
        return false;
    out.port = 443;
    if (!port.empty() && !plainPort(port, out.port))
        return false;
    std::string path;
    std::string query;
    if (authorityEnd != std::string::npos) {
        const std::string rest = url.substr(authorityEnd, url.find('#', authorityEnd) - authorityEnd);
        const size_t question = rest.find('?');
        path = rest.substr(0, question);
        if (question != std::string::npos)
            query = rest.substr(question);
    }
    if (path.empty())
        path.push_back('/');
    if (path.size() > MaxPart || query.size() > MaxPart)
        return false;
    if (!printable(path) || !printable(query))
        return false;
    out.host = host;
    out.target = path;
    out.target += query;
    return true;
}

} // namespace qen::updater
