#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class FileStream;

// One node of a binary tree file, read lazily from its stream.
class BinaryTree
{
public:
    explicit BinaryTree(const std::shared_ptr<FileStream>& stream);

private:
    std::shared_ptr<FileStream> m_stream;
    std::vector<uint8_t> m_buffer;
    uint32_t m_position{ 0xFFFFFFFF };
    uint32_t m_start{ 0 };
};
