#pragma once

#include <cstdint>
#include <string>

namespace qen::updater {

// Receives one response: its status and range first, then the body in chunks.
class Sink
{
public:
    virtual ~Sink() = default;
    // start and total are -1 where the response gives none; false refuses the body.
    virtual bool onStatus(int32_t status, int64_t start, int64_t total) = 0;
    // length is at least 1; false stops the transfer.
    virtual bool onData(const uint8_t* data, size_t length) = 0;
    // Asked on the calling thread while the peer keeps silent (waiting for
    // the headers or the next chunk); true shuts the exchange down and the
    // result is aborted.
    virtual bool shouldStop() { return false; }
};

struct HttpResult
{
    int32_t status{ 0 };
    bool complete{ false };
    bool aborted{ false };
    std::string error;
};

// One blocking HTTPS GET at a time into a sink.
class Transport
{
public:
    virtual ~Transport() = default;
    virtual HttpResult get(const std::string& url, uint64_t resumeFrom, Sink& sink) = 0;
};

} // namespace qen::updater
