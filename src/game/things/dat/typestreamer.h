#pragma once

#include "game/things/types/thingtype.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

// Thing types made aside and streamed whole to their places past the
// caches, each one record later than it was made: by then the stores that
// made it have reached the cache, so its lines are read back at once
// instead of waiting on those stores. A type holds no pointer into itself.
// The last type goes, and the streams are fenced, when the streamer goes;
// flush() puts the pending one in place before its place is read.
class TypeStreamer
{
public:
    TypeStreamer() = default;
    TypeStreamer(const TypeStreamer&) = delete;
    TypeStreamer& operator=(const TypeStreamer&) = delete;
    ~TypeStreamer()
    {
        flush();
#if defined(__SSE2__)
        _mm_sfence();
#endif
    }

    template<typename... Args>
    void stream(ThingType* to, Args&&... args)
    {
        new (m_staged[m_next]) ThingType(std::forward<Args>(args)...);
        flush();
        m_pending = to;
        m_pendingIndex = m_next;
        m_next ^= 1;
    }

    void flush()
    {
        if (!m_pending)
            return;
        streamLines(m_pending, m_staged[m_pendingIndex]);
        m_pending = nullptr;
    }

private:
    static void streamLines(void* to, const void* from)
    {
#if defined(__SSE2__)
        auto* out = static_cast<__m128i*>(to);
        const auto* in = static_cast<const __m128i*>(from);
#pragma GCC unroll 8
        for (size_t i = 0; i < sizeof(ThingType) / sizeof(__m128i); ++i)
            _mm_stream_si128(out + i, _mm_load_si128(in + i));
#else
        std::memcpy(to, from, sizeof(ThingType));
#endif
    }

    alignas(64) unsigned char m_staged[2][sizeof(ThingType)];
    ThingType* m_pending{ nullptr };
    int m_pendingIndex{ 0 };
    int m_next{ 0 };
};
