#include "sound/sources/streamdecodequeue.h"

#include "app/core/threadpool.h"
#include "sound/sources/streamdecoder.h"

#include <utility>

StreamDecodeQueue& StreamDecodeQueue::get()
{
    static auto* queue = new StreamDecodeQueue;
    return *queue;
}

void StreamDecodeQueue::request(std::shared_ptr<StreamDecoder> decoder)
{
    if (!g_threadPool) {
        decoder->runRequested();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(decoder));
        if (m_draining)
            return;
        m_draining = true;
    }
    g_threadPool->detach([this] { drain(); });
}

void StreamDecodeQueue::drain()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty()) {
                m_draining = false;
                return;
            }
            std::swap(m_pending, m_batch);
        }
        for (const auto& decoder : m_batch)
            decoder->runRequested();
        // The last hold on a finished stream's decoder may go here.
        m_batch.clear();
    }
}
