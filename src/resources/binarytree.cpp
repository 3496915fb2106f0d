#include "resources/binarytree.h"

#include "app/stdext/exception.h"
#include "resources/filestream.h"

#include <algorithm>


namespace {

constexpr uint8_t NodeStart = 0xFE;
constexpr uint8_t NodeEnd = 0xFF;
constexpr uint8_t Escape = 0xFD;

// Pulls a node's bytes from its stream in pieces instead of one read call
// per byte, and leaves the stream right after the last byte taken.
class NodeBytes
{
public:
    NodeBytes(FileStream& stream, uint32_t start) : m_stream(stream), m_start(start) { m_stream.seek(start); }

    uint8_t next()
    {
        if (m_pos == m_len)
            refill();
        ++m_consumed;
        return m_chunk[m_pos++];
    }

    uint32_t position() const { return static_cast<uint32_t>(m_start + m_consumed); }

    // Skips a child whose 0xFE was just taken, without recursion.
    void skipChild()
    {
        uint32_t depth = 1;
        while (depth > 0) {
            switch (next()) {
            case NodeStart:
                if (++depth > BinaryTree::MaxDepth)
                    throw stdext::exception("BinaryTree: nesting too deep");
                break;
            case NodeEnd:
                --depth;
                break;
            case Escape:
                next();
                break;
            default:
                break;
            }
        }
    }

    void finish() { m_stream.seek(position()); }

private:
    void refill()
    {
        // Small nodes are the common case: begin with a small piece.
        const int got = m_stream.read(m_chunk, 1, static_cast<uint32_t>(m_pieceSize));
        m_pieceSize = std::min(m_pieceSize * 4, sizeof(m_chunk));
        if (got <= 0) {
            // The file ends inside the node: the stream reports it in its own words.
            m_stream.getU8();
            throw stdext::exception("BinaryTree: unexpected end of file");
        }
        m_len = static_cast<size_t>(got);
        m_pos = 0;
    }

    FileStream& m_stream;
    const uint32_t m_start;
    uint64_t m_consumed{ 0 };
    size_t m_pos{ 0 };
    size_t m_len{ 0 };
    size_t m_pieceSize{ 128 };
    uint8_t m_chunk[8192];
};

}

BinaryTree::BinaryTree(const std::shared_ptr<FileStream>& stream)
    : m_stream(stream), m_start(stream->tell())
{
}

void BinaryTree::loadIfNeeded()
{
    if (m_position != 0xFFFFFFFF)
        return;

    // Built aside, so a failed load leaves the node unloaded for a retry; the
    // scratch is reused, so the node's buffer is allocated once at its size.
    thread_local std::vector<uint8_t> data;
    data.clear();
    NodeBytes bytes(*m_stream, m_start);
    for (;;) {
        const uint8_t byte = bytes.next();
        if (byte == NodeEnd)
            break;
        if (byte == NodeStart)
            bytes.skipChild();
        else
            data.push_back(byte == Escape ? bytes.next() : byte);
    }
    bytes.finish();
    m_buffer.assign(data.begin(), data.end());
    m_position = 0;
}

void BinaryTree::seek(uint32_t pos)
{
    loadIfNeeded();
    if (pos > m_buffer.size())
        throw stdext::exception("BinaryTree: seek failed");
    m_position = pos;
}

void BinaryTree::skip(uint32_t len)
{
    loadIfNeeded();
    if (static_cast<uint64_t>(m_position) + len > m_buffer.size())
        throw stdext::exception("BinaryTree: seek failed");
    m_position += len;
}

template<typename T>
T BinaryTree::read(const char* error)
{
    loadIfNeeded();
    if (static_cast<uint64_t>(m_position) + sizeof(T) > m_buffer.size())
        throw stdext::exception(error);
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(m_buffer[m_position + i]) << (8 * i));
    m_position += sizeof(T);
    return value;
}

uint8_t BinaryTree::getU8() { return read<uint8_t>("BinaryTree: getU8 failed"); }
uint16_t BinaryTree::getU16() { return read<uint16_t>("BinaryTree: getU16 failed"); }
uint32_t BinaryTree::getU32() { return read<uint32_t>("BinaryTree: getU32 failed"); }
uint64_t BinaryTree::getU64() { return read<uint64_t>("BinaryTree: getU64 failed"); }

std::string BinaryTree::getString(uint16_t len)
{
    loadIfNeeded();
    const uint32_t before = m_position;
    const uint16_t length = len == 0 ? getU16() : len;
    if (static_cast<uint64_t>(m_position) + length > m_buffer.size()) {
        m_position = before;
        throw stdext::exception("BinaryTree: getString failed: string length exceeded buffer size.");
    }
    std::string text(reinterpret_cast<const char*>(m_buffer.data()) + m_position, length);
    m_position += length;
    return text;
}

Point BinaryTree::getPoint()
{
    loadIfNeeded();
    const uint32_t before = m_position;
    try {
        const int x = getU8();
        const int y = getU8();
        return { x, y };
    } catch (...) {
        m_position = before;
        throw;
    }
}

std::vector<BinaryTreePtr> BinaryTree::getChildren()
{
    std::vector<BinaryTreePtr> children;
    NodeBytes bytes(*m_stream, m_start);
    for (;;) {
        const uint8_t byte = bytes.next();
        if (byte == NodeEnd)
            break;
        if (byte == Escape) {
            bytes.next();
        } else if (byte == NodeStart) {
            auto child = std::make_shared<BinaryTree>(m_stream);
            child->m_start = bytes.position();
            children.push_back(std::move(child));
            bytes.skipChild();
        }
    }
    bytes.finish();
    return children;
}

BinaryTreeWriter::BinaryTreeWriter(const std::shared_ptr<FileStream>& stream) : m_stream(stream)
{
    startNode(0);
}

void BinaryTreeWriter::addU8(uint8_t v)
{
    if (v == NodeStart || v == NodeEnd || v == Escape)
        m_stream->addU8(Escape);
    m_stream->addU8(v);
}

void BinaryTreeWriter::addU16(uint16_t v)
{
    addU8(static_cast<uint8_t>(v));
    addU8(static_cast<uint8_t>(v >> 8));
}

void BinaryTreeWriter::addU32(uint32_t v)
{
    addU16(static_cast<uint16_t>(v));
    addU16(static_cast<uint16_t>(v >> 16));
}

void BinaryTreeWriter::addString(const std::string& s)
{
    if (s.size() > 0xFFFF)
        throw stdext::exception("too long string");
    addU16(static_cast<uint16_t>(s.size()));
    write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void BinaryTreeWriter::addPos(uint16_t x, uint16_t y, uint8_t z)
{
    addU16(x);
    addU16(y);
    addU8(z);
}

void BinaryTreeWriter::addPoint(const Point& point)
{
    addU8(static_cast<uint8_t>(point.x));
    addU8(static_cast<uint8_t>(point.y));
}

void BinaryTreeWriter::startNode(uint8_t type)
{
    m_stream->addU8(NodeStart);
    addU8(type);
}

void BinaryTreeWriter::endNode()
{
    m_stream->addU8(NodeEnd);
}

void BinaryTreeWriter::write(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        addU8(data[i]);
}
