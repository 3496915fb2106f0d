#include "resources/binarytree.h"

#include "resources/filestream.h"

BinaryTree::BinaryTree(const std::shared_ptr<FileStream>& stream)
    : m_stream(stream), m_start(stream->tell())
{
}
