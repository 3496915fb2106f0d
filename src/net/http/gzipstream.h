#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct z_stream_s;

namespace qen::net {

// Inflates a gzip or zlib body piece by piece as it arrives, each step
// bounded in output, so that a caller can stop between steps. The output
// never holds more than maxSize bytes (plus one that tells "over").
class GzipStream
{
public:
    enum class State
    {
        NeedInput,
        // Output is pending from the last piece; step again.
        Working,
        Done,
        Damaged,
        TooLarge,
    };

    explicit GzipStream(size_t maxSize);
    ~GzipStream();

    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // The bytes must stay valid until the state is no longer Working.
    void feed(const char* data, size_t size);
    // Inflates at most budget bytes of output.
    State step(size_t budget);
    // At the end of the input: Done, or Damaged when the stream stopped short.
    State finish();
    State state() const { return m_state; }
    size_t size() const { return m_total; }
    // The output as one string; the stream is spent afterwards.
    std::string take();

private:
    struct Piece
    {
        std::unique_ptr<char[]> data;
        size_t capacity{ 0 };
        size_t used{ 0 };
    };

    Piece& pieceWithRoom();

    std::unique_ptr<z_stream_s> m_zlib;
    bool m_zlibReady{ false };
    size_t m_maxSize;
    const char* m_input{ nullptr };
    size_t m_inputLeft{ 0 };
    size_t m_total{ 0 };
    std::vector<Piece> m_pieces;
    State m_state{ State::NeedInput };
};

}
