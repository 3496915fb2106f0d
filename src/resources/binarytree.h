#pragma once

#include "app/util/point.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileStream;

// One node of a binary tree file, read lazily from its stream. On the wire
// 0xFE opens a node, 0xFF closes it and 0xFD escapes the byte after it.
class BinaryTree
{
public:
    // Deeper nesting inside one node is refused as a corrupt file.
    static constexpr uint32_t MaxDepth = 4096;

    explicit BinaryTree(const std::shared_ptr<FileStream>& stream);

    void seek(uint32_t pos);
    void skip(uint32_t len);
    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    uint64_t getU64();
    std::string getString(uint16_t len = 0);
    Point getPoint();

    std::vector<std::shared_ptr<BinaryTree>> getChildren();

private:
    template<typename T> T read(const char* error);
    void loadIfNeeded();

    std::shared_ptr<FileStream> m_stream;
    std::vector<uint8_t> m_buffer;
    uint32_t m_position{ 0xFFFFFFFF };
    uint32_t m_start{ 0 };
};

using BinaryTreePtr = std::shared_ptr<BinaryTree>;

// Writes nodes into a writeable stream, escaping every data byte.
class BinaryTreeWriter
{
public:
    // Opens a root node of type 0 at once; nothing closes it by itself.
    explicit BinaryTreeWriter(const std::shared_ptr<FileStream>& stream);

    void addU8(uint8_t v);
    void addU16(uint16_t v);
    void addU32(uint32_t v);
    void addString(const std::string& s);
    void addPos(uint16_t x, uint16_t y, uint8_t z);
    void addPoint(const Point& point);
    void startNode(uint8_t type);
    void endNode();
    void write(const uint8_t* data, size_t size);

private:
    std::shared_ptr<FileStream> m_stream;
};
