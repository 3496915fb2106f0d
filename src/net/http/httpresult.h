#pragma once

#include "net/http/httprequest.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The state of one g_http operation, shared by its table entry, its
// callbacks, its events and, for a finished download, the downloads table.
struct HttpResult
{
    std::string url;
    int operationId{ 0 };
    int status{ 0 };
    int size{ 0 };
    std::atomic<int> progress{ 0 };
    std::atomic<int> speed{ 0 };
    std::atomic<bool> finished{ false };
    std::atomic<bool> canceled{ false };
    // Written on the transport thread before the completion event is posted.
    std::string response;
    std::string error;
    qen::net::HttpRequestArgsPtr request;
};

using HttpResultPtr = std::shared_ptr<HttpResult>;

namespace qen::net {

// The byte limit of one downloadMax, shared by its progress and completion.
struct DownloadCap
{
    int64_t limit{ -1 };
    int64_t carried{ 0 };
    int64_t lastCount{ 0 };
    std::atomic<bool> exceeded{ false };
};

}
