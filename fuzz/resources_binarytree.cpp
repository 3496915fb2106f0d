// Outside bytes as a binary tree file, walked as a map loader walks one:
// every node's values read, then its children, breadth-first with a cap on
// the nodes visited. Only the tree's own errors may leave the reader.
#include "app/stdext/exception.h"
#include "fuzzfolder.h"
#include "resources/binarytree.h"
#include "resources/filestream.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace {

void readValues(BinaryTree& node, uint8_t pattern)
{
    try {
        for (int i = 0; i < 8; ++i) {
            switch ((pattern >> (i % 4 * 2)) & 3) {
                case 0: node.getU8(); break;
                case 1: node.getU16(); break;
                case 2: node.getU32(); break;
                default: node.getString(); break;
            }
        }
        node.getPoint();
    } catch (const stdext::exception&) {
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& folder = fuzzing::Folder::get();
    if (size < 1)
        return 0;
    folder.write("tree.bin", data + 1, size - 1);
    const uint8_t pattern = data[0];
    try {
        const auto file = g_resources.openFile("/tree.bin");
        // Half the inputs read from the file, half from its cached copy.
        if (pattern & 1)
            file->cache();
        file->getU32();
        std::deque<BinaryTreePtr> pending{ file->getBinaryTree() };
        for (int visited = 0; !pending.empty() && visited < 4096; ++visited) {
            const BinaryTreePtr node = pending.front();
            pending.pop_front();
            readValues(*node, pattern);
            for (auto& child : node->getChildren())
                pending.push_back(std::move(child));
        }
    } catch (const stdext::exception&) {
    }
    return 0;
}
