#include "kvml_test_helpers.h"
#include "resources_support.h"

using namespace qentest;

namespace {

class KVMLFileTest : public ResourcesTest
{
};

}

TEST_F(KVMLFileTest, ParsesThroughTheFileSystemWithTheResolvedPathAsSource)
{
    mountFiles({ { "ui/w.kvml", "Window\n  id: main\n" }, { "empty.kvml", "" } });

    const auto doc = KVMLDocument::parse("ui/w.kvml", { { "c", "red" } });
    EXPECT_EQ(doc->source(), "/ui/w.kvml");
    EXPECT_EQ(doc->at("Window")->at("id")->source(), "/ui/w.kvml:2");

    try {
        KVMLDocument::parse("/empty.kvml");
        FAIL();
    } catch (const KVMLException& e) {
        EXPECT_STREQ(e.what(), "KVML error in '/empty.kvml': cannot read from input stream");
    }
    EXPECT_THROW(KVMLDocument::parse("/missing.kvml"), stdext::exception);
}

TEST_F(KVMLFileTest, SaveWritesTheChildrenAndTakesTheFileName)
{
    ASSERT_TRUE(g_resources.setWriteDir(m_write.str()));
    auto doc = KVMLDocument::create();
    doc->writeAt("volume", "80");
    doc->writeAt("muted", false);
    ASSERT_TRUE(doc->save("/config.kvml"));
    EXPECT_EQ(doc->source(), "/config.kvml");
    EXPECT_EQ(readDiskFile(m_write.path() / "config.kvml"), "volume: 80\nmuted: false\n");

    auto back = kvmltest::parse(readDiskFile(m_write.path() / "config.kvml"));
    EXPECT_EQ(back->valueAt("volume", 0), 80);
}

TEST_F(KVMLFileTest, FailedSaveReportsFalse)
{
    auto doc = KVMLDocument::create();
    doc->writeAt("a", "1");
    EXPECT_FALSE(doc->save("/config.kvml"));
    EXPECT_EQ(doc->source(), "/config.kvml");
}
