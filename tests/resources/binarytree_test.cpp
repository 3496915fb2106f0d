#include "resources_support.h"

#include "app/stdext/exception.h"
#include "resources/binarytree.h"

#include <functional>

using namespace qentest;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string dataOf(BinaryTree& node)
{
    std::string out;
    for (;;) {
        try {
            out += static_cast<char>(node.getU8());
        } catch (const stdext::exception&) {
            return out;
        }
    }
}

class BinaryTreeTest : public ResourcesTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        LogCapture log;
        ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));
    }

    // The file's first node, its 0xFE already read; cached when the test asks.
    BinaryTreePtr treeOf(const std::string& fileBytes, bool cached)
    {
        writeDiskFile(m_write.path() / "tree.bin", fileBytes);
        m_file = g_resources.openFile("/tree.bin");
        if (cached)
            m_file->cache();
        return m_file->getBinaryTree();
    }

    std::string written(const std::function<void(BinaryTreeWriter&)>& writes)
    {
        {
            auto file = g_resources.createFile("out.bin");
            BinaryTreeWriter writer(file);
            writes(writer);
            file->close();
        }
        return readDiskFile(m_write.path() / "out.bin");
    }

    FileStreamPtr m_file;
};

TEST_P(BinaryTreeTest, NodeDataIsUnescapedAndLeavesChildrenOut)
{
    const struct { std::string file; std::string data; } cases[] = {
        { bytes({ 0xFE, 0x01, 0xFD, 0xFE, 0x02, 0xFF }), bytes({ 0x01, 0xFE, 0x02 }) },
        { bytes({ 0xFE, 0x01, 0x07, 0xFE, 0x02, 0x08, 0xFF, 0x09, 0xFF }), bytes({ 0x01, 0x07, 0x09 }) },
        // An escaped 0xFF inside a child does not end it.
        { bytes({ 0xFE, 0x01, 0xFE, 0xFD, 0xFF, 0xFE, 0xFF, 0xFF, 0x0A, 0xFF }), bytes({ 0x01, 0x0A }) },
        { bytes({ 0xFE, 0xFF }), "" },
    };
    for (const auto& c : cases) {
        auto tree = treeOf(c.file, GetParam());
        EXPECT_EQ(dataOf(*tree), c.data);
        // Loading leaves the stream after the node's end.
        EXPECT_EQ(m_file->tell(), c.file.size());
    }
}

TEST_P(BinaryTreeTest, ChildrenStartAfterTheirNodeStartAndReadTheirOwnData)
{
    const std::string file = bytes({ 0xFE, 0x01, 0x07, 0xFE, 0x02, 0x08, 0xFE, 0x05, 0xFF, 0xFF, 0x09,
                                     0xFD, 0xFE, 0xFE, 0x03, 0xFF, 0xFF });
    auto tree = treeOf(file, GetParam());
    const auto children = tree->getChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(m_file->tell(), file.size());
    EXPECT_EQ(dataOf(*children[0]), bytes({ 0x02, 0x08 }));
    EXPECT_EQ(dataOf(*children[1]), bytes({ 0x03 }));
    ASSERT_EQ(children[0]->getChildren().size(), 1u);
    EXPECT_EQ(dataOf(*tree), bytes({ 0x01, 0x07, 0x09, 0xFE }));
}

TEST_P(BinaryTreeTest, ReadsPastTheDataFailAndKeepThePosition)
{
    auto tree = treeOf(bytes({ 0xFE, 0x78, 0x56, 0x34, 0x12, 0xFF }), GetParam());
    EXPECT_EQ(tree->getU32(), 0x12345678u);
    EXPECT_EQ(errorOf([&] { tree->getU32(); }), "BinaryTree: getU32 failed");
    EXPECT_EQ(errorOf([&] { tree->seek(4); }), "no error");
    EXPECT_EQ(errorOf([&] { tree->seek(5); }), "BinaryTree: seek failed");

    tree->seek(1);
    EXPECT_EQ(errorOf([&] { tree->skip(4); }), "BinaryTree: seek failed");
    EXPECT_EQ(errorOf([&] { tree->getU64(); }), "BinaryTree: getU64 failed");
    EXPECT_EQ(tree->getU16(), 0x3456u);
    EXPECT_EQ(errorOf([&] { tree->getU16(); }), "BinaryTree: getU16 failed");
    EXPECT_EQ(errorOf([&] { tree->getPoint(); }), "BinaryTree: getU8 failed");
    EXPECT_EQ(tree->getU8(), 0x12u);
    EXPECT_EQ(errorOf([&] { tree->getU8(); }), "BinaryTree: getU8 failed");

    tree->seek(0);
    EXPECT_EQ(errorOf([&] { tree->getString(); }), "BinaryTree: getString failed: string length exceeded buffer size.");
    EXPECT_EQ(tree->getString(3), "xV4");
    EXPECT_EQ(errorOf([&] { tree->getString(2); }), "BinaryTree: getString failed: string length exceeded buffer size.");
    EXPECT_EQ(tree->getU8(), 0x12u);
}

TEST_P(BinaryTreeTest, ATreeEndingInsideANodeGivesTheStreamsErrorEveryTime)
{
    for (const std::string& file : { bytes({ 0xFE, 0x01, 0x02 }), bytes({ 0xFE, 0x01, 0xFE, 0x02, 0xFF }),
                                     bytes({ 0xFE, 0x01, 0xFD }) }) {
        auto tree = treeOf(file, GetParam());
        const std::string error = errorOf([&] { tree->getU8(); });
        EXPECT_EQ(error.rfind("in file '/tree.bin': read failed", 0), 0u) << error;
        // Nothing half-loaded stays behind.
        EXPECT_EQ(errorOf([&] { tree->getU8(); }), error);
        EXPECT_EQ(errorOf([&] { tree->getChildren(); }), error);
    }
}

TEST_P(BinaryTreeTest, AMillionNestedNodesGiveTheDepthError)
{
    constexpr size_t Depth = 1'000'000;
    std::string file;
    file.reserve(Depth * 3 + 2);
    for (size_t i = 0; i < Depth; ++i)
        file += bytes({ 0xFE, 0x01 });
    file += std::string(Depth, '\xFF');

    auto tree = treeOf(file, GetParam());
    EXPECT_EQ(errorOf([&] { tree->getU8(); }), "BinaryTree: nesting too deep");
    EXPECT_EQ(errorOf([&] { tree->getChildren(); }), "BinaryTree: nesting too deep");

    // Nesting up to the limit still reads.
    std::string deep;
    for (uint32_t i = 0; i <= BinaryTree::MaxDepth; ++i)
        deep += bytes({ 0xFE, 0x01 });
    deep += std::string(BinaryTree::MaxDepth + 1, '\xFF');
    tree = treeOf(deep, GetParam());
    EXPECT_EQ(tree->getChildren().size(), 1u);
    EXPECT_EQ(dataOf(*tree), bytes({ 0x01 }));
}

INSTANTIATE_TEST_SUITE_P(FileOrCache, BinaryTreeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cached" : "File"; });

using BinaryTreeWriterTest = BinaryTreeTest;

TEST_F(BinaryTreeWriterTest, EveryDataByteIsEscapedAndNodeMarksAreNot)
{
    const struct { const char* what; std::function<void(BinaryTreeWriter&)> writes; std::string bytes; } cases[] = {
        { "nothing", [](BinaryTreeWriter&) {}, bytes({ 0xFE, 0x00 }) },
        { "addU16 0xFDFE", [](BinaryTreeWriter& w) { w.addU16(0xFDFE); }, bytes({ 0xFE, 0x00, 0xFD, 0xFE, 0xFD, 0xFD }) },
        { "addU32", [](BinaryTreeWriter& w) { w.addU32(0xFF010203); }, bytes({ 0xFE, 0x00, 0x03, 0x02, 0x01, 0xFD, 0xFF }) },
        { "empty string", [](BinaryTreeWriter& w) { w.addString(""); }, bytes({ 0xFE, 0x00, 0x00, 0x00 }) },
        { "string", [](BinaryTreeWriter& w) { w.addString("a\xFE"); }, bytes({ 0xFE, 0x00, 0x02, 0x00, 'a', 0xFD, 0xFE }) },
        { "pos", [](BinaryTreeWriter& w) { w.addPos(0x00FF, 0x0102, 0xFD); },
          bytes({ 0xFE, 0x00, 0xFD, 0xFF, 0x00, 0x02, 0x01, 0xFD, 0xFD }) },
        { "point", [](BinaryTreeWriter& w) { w.addPoint(Point(0x1FE, 7)); }, bytes({ 0xFE, 0x00, 0xFD, 0xFE, 0x07 }) },
        { "node of type 0xFF", [](BinaryTreeWriter& w) { w.startNode(0xFF); w.endNode(); w.endNode(); },
          bytes({ 0xFE, 0x00, 0xFE, 0xFD, 0xFF, 0xFF, 0xFF }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.writes), c.bytes) << c.what;
}

TEST_F(BinaryTreeWriterTest, ATooLongStringThrowsAndWritesNothing)
{
    std::string error;
    const std::string out = written([&](BinaryTreeWriter& w) {
        error = errorOf([&] { w.addString(std::string(65536, 'x')); });
    });
    EXPECT_EQ(error, "too long string");
    EXPECT_EQ(out, bytes({ 0xFE, 0x00 }));
    // 0xFFFF as a length is escaped twice.
    EXPECT_EQ(written([](BinaryTreeWriter& w) { w.addString(std::string(65535, 'x')); }).size(), 2u + 4u + 65535u);
}

TEST_F(BinaryTreeWriterTest, WrittenTreesReadBack)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::string file = written([&](BinaryTreeWriter& w) {
        w.addU32(0xFDFEFF00);
        for (int type : { 0xFE, 0x02 }) {
            w.startNode(static_cast<uint8_t>(type));
            w.addString(all);
            w.addPos(65535, 0xFEFD, 7);
            w.addPoint(Point(0xFF, 0xFE));
            w.endNode();
        }
        w.addU16(0xFFFF);
        w.endNode();
    });

    auto root = treeOf(file, false);
    EXPECT_EQ(root->getU8(), 0u);
    EXPECT_EQ(root->getU32(), 0xFDFEFF00u);
    EXPECT_EQ(root->getU16(), 0xFFFFu);
    const auto children = root->getChildren();
    ASSERT_EQ(children.size(), 2u);
    for (size_t i = 0; i < children.size(); ++i) {
        auto& child = *children[i];
        EXPECT_EQ(child.getU8(), i == 0 ? 0xFEu : 0x02u);
        EXPECT_EQ(child.getString(), all);
        EXPECT_EQ(child.getU16(), 65535u);
        EXPECT_EQ(child.getU16(), 0xFEFDu);
        EXPECT_EQ(child.getU8(), 7u);
        EXPECT_EQ(child.getPoint(), Point(0xFF, 0xFE));
        EXPECT_EQ(errorOf([&] { child.getU8(); }), "BinaryTree: getU8 failed");
    }
}

}
