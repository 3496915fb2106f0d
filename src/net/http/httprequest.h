#pragma once

#include "net/http/httperror.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qen::net {

// Header names compare with A-Z folded to lower case; a name that begins a
// longer one sorts first.
struct HeaderNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

using HttpHeaders = std::map<std::string, std::string, HeaderNameLess>;

// The largest body a request accepts, inflated size for gzip.
inline constexpr uint64_t DefaultMaxBody = 2ull << 30;

// (bytes so far, expected total or 0) -> whether to go on.
using HttpProgress = std::function<bool(int64_t current, int64_t total)>;

struct HttpRequestArgs
{
    std::string url;
    std::string verb{ "GET" };
    HttpHeaders headers;
    std::string body;
    std::chrono::milliseconds connectTimeout{ std::chrono::seconds(60) };
    std::chrono::milliseconds transferTimeout{ std::chrono::seconds(1800) };
    bool followRedirects{ true };
    int maxRedirects{ 5 };
    bool compress{ true };
    // The body's CRC-32 is wanted: a plain body's is taken as it arrives,
    // while its bytes are still in the cache.
    bool checksum{ false };
    HttpProgress onProgress;
    std::atomic<bool> cancel{ false };
};

struct HttpResponse
{
    int status{ 0 };
    HttpError error{ HttpError::None };
    std::string errorMessage;
    HttpHeaders headers;
    std::string body;
    // The CRC-32 of body where the request asked for it and it was taken on
    // the way (not for inflated bodies).
    std::optional<uint32_t> bodyCrc32;
};

using HttpRequestArgsPtr = std::shared_ptr<HttpRequestArgs>;
using HttpResponsePtr = std::shared_ptr<HttpResponse>;

}
