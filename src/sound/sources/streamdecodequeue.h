#pragma once

#include <memory>
#include <mutex>
#include <vector>

class StreamDecoder;

// The decodes that streams ask for, run by one task at a time on the worker
// pool, so that asking costs the processing thread no allocation once the
// lists have held their largest burst. Without a pool the decode runs on
// the asking thread.
class StreamDecodeQueue
{
public:
    // Never destroyed: a task may still drain it while the process exits.
    static StreamDecodeQueue& get();

    void request(std::shared_ptr<StreamDecoder> decoder);

private:
    void drain();

    std::mutex m_mutex;
    std::vector<std::shared_ptr<StreamDecoder>> m_pending;
    std::vector<std::shared_ptr<StreamDecoder>> m_batch;
    bool m_draining{ false };
};
