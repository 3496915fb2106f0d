#include "resources/config/configmanager.h"
#include "app/core/logger.h"
#include "resources/kvml/kvmldocument.h"

#include "vfs_session.h"

#include <sstream>

namespace fs = std::filesystem;

namespace {

KVMLNodePtr node(const std::string& text)
{
    std::istringstream in(text);
    return KVMLDocument::parse(in, "fixture")->atIndex(0);
}

std::vector<std::string> childTags(const KVMLNodePtr& parent)
{
    std::vector<std::string> tags;
    for (const auto& child : parent->children())
        tags.push_back(child->tag() + "=" + child->value<std::string>());
    return tags;
}

using Strings = std::vector<std::string>;

std::string lastLogLine()
{
    const auto& lines = g_logger.getLastMessages();
    return lines.empty() ? std::string() : lines.back().message;
}

bool logHas(const std::string& start)
{
    for (const auto& line : g_logger.getLastMessages())
        if (line.message.rfind(start, 0) == 0)
            return true;
    return false;
}

}

using ConfigTest = VfsSession;

TEST_F(ConfigTest, ValuesAndListsSaveAsKvmlAndLoadBack)
{
    Config config;
    EXPECT_FALSE(config.load("/config.kvml"));
    EXPECT_EQ(config.getFileName(), "/config.kvml");
    config.setValue("volume", "80");
    config.setList("recent", { "a", "b" });
    ASSERT_TRUE(config.save());
    EXPECT_EQ(readDisk(writeDir() / "config.kvml"), "volume: 80\nrecent:\n  - a\n  - b\n");

    Config loaded;
    ASSERT_TRUE(loaded.load("/config.kvml"));
    EXPECT_TRUE(loaded.isLoaded());
    EXPECT_EQ(loaded.getValue("volume"), "80");
    EXPECT_EQ(loaded.getList("recent"), (Strings{ "a", "b" }));
    EXPECT_EQ(loaded.getNodeSize("recent"), 2);
}

TEST_F(ConfigTest, SettingValuesAndListsReplacesOrRemovesTheKey)
{
    Config config;
    config.setValue("a", "1");
    config.setList("list", { "x" });
    config.setValue("b", "2");

    config.setValue("a", "");
    EXPECT_FALSE(config.exists("a"));
    config.setValue("list", "plain");
    EXPECT_EQ(config.getValue("list"), "plain");
    EXPECT_EQ(config.getNodeSize("list"), 0);
    config.setList("b", {});
    EXPECT_FALSE(config.exists("b"));
    EXPECT_TRUE(config.getList("absent").empty());
    EXPECT_EQ(config.getValue("absent"), "");
    EXPECT_EQ(config.getNodeSize("absent"), 0);

    config.setValue("c", "3");
    config.remove("c");
    EXPECT_FALSE(config.exists("c"));
    config.clear();
    EXPECT_FALSE(config.exists("list"));
}

TEST_F(ConfigTest, MergeNodeCombinesWhileSetNodeReplaces)
{
    const KVMLNodePtr first = node("Window:\n  width: 10\n  height: 20\n");
    const KVMLNodePtr second = node("Other:\n  x: 1\n  width: 30\n");

    Config merged;
    merged.mergeNode("win", first);
    merged.mergeNode("win", second);
    EXPECT_EQ(childTags(merged.getNode("win")), (Strings{ "width=30", "height=20", "x=1" }));
    EXPECT_EQ(merged.getNode("win")->tag(), "win");

    Config set;
    set.setNode("win", first);
    set.setNode("win", second);
    EXPECT_EQ(childTags(set.getNode("win")), (Strings{ "x=1", "width=30" }));

    // The document holds clones: the callers' nodes stay as they were.
    EXPECT_EQ(first->tag(), "Window");
    EXPECT_EQ(first->children().size(), 2u);
}

TEST_F(ConfigTest, GetOrCreateNodeStoresACloneAndSavesAtOnce)
{
    Config config;
    config.load("/hotkeys.kvml");
    const KVMLNodePtr given = node("preset:\n  key: F1\n");

    const KVMLNodePtr returned = config.getOrCreateNode("preset", given);
    EXPECT_EQ(returned, given);
    EXPECT_EQ(readDisk(writeDir() / "hotkeys.kvml"), "preset:\n  key: F1\n");

    given->addChild(KVMLNode::create("extra", "1"));
    EXPECT_EQ(config.getNodeSize("preset"), 1);
    EXPECT_EQ(config.getOrCreateNode("preset", node("preset: other\n")), config.getNode("preset"));
    EXPECT_EQ(config.getOrCreateNode("missing", nullptr), nullptr);
}

TEST_F(ConfigTest, UnloadedConfigurationIgnoresEverything)
{
    Config config;
    EXPECT_FALSE(config.unload());
    writeDisk(writeDir() / "a.kvml", "k: v\n");
    ASSERT_TRUE(config.load("/a.kvml"));
    ASSERT_TRUE(config.unload());
    EXPECT_FALSE(config.isLoaded());
    EXPECT_EQ(config.getFileName(), "");

    config.setValue("k", "w");
    config.setList("l", { "x" });
    config.mergeNode("n", node("n: 1\n"));
    config.clear();
    EXPECT_EQ(config.getValue("k"), "");
    EXPECT_EQ(config.getOrCreateNode("n", node("n: 1\n")), nullptr);
    EXPECT_FALSE(config.save());
    EXPECT_EQ(readDisk(writeDir() / "a.kvml"), "k: v\n");
}

TEST_F(ConfigTest, ManagerLoadsEachFileOnceAndCreatesMissingOnes)
{
    ConfigManager configs;
    configs.init();
    writeDisk(dataDir() / "keys.kvml", "jump: space\n");

    const ConfigPtr keys = configs.load("/keys.kvml");
    ASSERT_TRUE(keys);
    writeDisk(dataDir() / "keys.kvml", "jump: w\n");
    EXPECT_EQ(configs.load("/keys.kvml"), keys);
    EXPECT_EQ(keys->getValue("jump"), "space");
    EXPECT_EQ(configs.get("/keys.kvml"), keys);
    EXPECT_EQ(configs.get("keys.kvml"), nullptr);

    EXPECT_EQ(configs.load("/missing.kvml"), nullptr);
    EXPECT_EQ(configs.get("/missing.kvml"), nullptr);
    EXPECT_EQ(configs.load(""), nullptr);
    EXPECT_EQ(lastLogLine(), "Must provide a configuration file to load.");

    const ConfigPtr created = configs.create("/presets.kvml");
    ASSERT_TRUE(created);
    EXPECT_TRUE(fs::exists(writeDir() / "presets.kvml"));
    EXPECT_EQ(configs.create("/presets.kvml"), created);

    EXPECT_TRUE(configs.unload("/keys.kvml"));
    EXPECT_FALSE(keys->isLoaded());
    EXPECT_EQ(configs.get("/keys.kvml"), nullptr);
    EXPECT_FALSE(configs.unload("/keys.kvml"));
    configs.terminate();
}

TEST_F(ConfigTest, SettingsAreSavedAtTerminateEvenOnAFirstRun)
{
    ConfigManager configs;
    configs.init();
    const ConfigPtr settings = configs.getSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(configs.loadSettings(""), nullptr);
    EXPECT_EQ(configs.loadSettings("/config.kvml"), nullptr);
    settings->setValue("uuid", "abc");

    const ConfigPtr other = configs.create("/other.kvml");
    other->setValue("unsaved", "1");
    configs.terminate();

    EXPECT_EQ(configs.getSettings(), nullptr);
    EXPECT_EQ(readDisk(writeDir() / "config.kvml"), "uuid: abc\n");
    EXPECT_EQ(readDisk(writeDir() / "other.kvml"), "\n");
    EXPECT_FALSE(other->isLoaded());

    ConfigManager next;
    next.init();
    ASSERT_EQ(next.loadSettings("/config.kvml"), next.getSettings());
    EXPECT_EQ(next.getSettings()->getValue("uuid"), "abc");
    next.terminate();
}

TEST_F(ConfigTest, BrokenSettingsFileIsKeptAsideAndNeverOverwritten)
{
    const std::string broken = "volume: 80\n\tbad indentation\n";
    writeDisk(writeDir() / "config.kvml", broken);
    writeDisk(writeDir() / "config.kvml.broken", "older copy");

    ConfigManager configs;
    configs.init();
    EXPECT_EQ(configs.loadSettings("/config.kvml"), nullptr);
    EXPECT_TRUE(logHas("Unable to parse configuration file '/config.kvml': KVML error in '/config.kvml' at line 2"));
    EXPECT_TRUE(logHas("Kept unreadable configuration file"));
    EXPECT_EQ(readDisk(writeDir() / "config.kvml.broken"), "older copy");
    EXPECT_EQ(readDisk(writeDir() / "config.kvml.broken.1"), broken);

    configs.getSettings()->setValue("volume", "50");
    configs.terminate();
    EXPECT_EQ(readDisk(writeDir() / "config.kvml"), "volume: 50\n");
    EXPECT_EQ(readDisk(writeDir() / "config.kvml.broken.1"), broken);
}

TEST_F(ConfigTest, BrokenFileThatCannotBeKeptAsideIsNotSavedOver)
{
    // Without a write directory there is nowhere to move it.
    g_resources.terminate();
    g_resources.init("test");
    ASSERT_TRUE(g_resources.addSearchPath(writeDir().string(), false));
    const std::string broken = "a:\n   b: odd\n";
    writeDisk(writeDir() / "config.kvml", broken);

    Config config;
    EXPECT_FALSE(config.load("/config.kvml"));
    ASSERT_TRUE(g_resources.setWriteDir(writeDir().string()));
    config.setValue("a", "1");
    EXPECT_FALSE(config.save());
    EXPECT_EQ(readDisk(writeDir() / "config.kvml"), broken);

    // A later successful load lifts the refusal.
    writeDisk(writeDir() / "config.kvml", "a: 2\n");
    ASSERT_TRUE(config.load("/config.kvml"));
    EXPECT_TRUE(config.save());
}

TEST_F(ConfigTest, CreateOverABrokenFileKeepsIt)
{
    writeDisk(writeDir() / "binds.kvml", "\tx: 1\n");
    ConfigManager configs;
    configs.init();
    const ConfigPtr created = configs.create("/binds.kvml");
    ASSERT_TRUE(created);
    EXPECT_EQ(readDisk(writeDir() / "binds.kvml.broken"), "\tx: 1\n");
    EXPECT_EQ(readDisk(writeDir() / "binds.kvml"), "\n");
    configs.terminate();
}

TEST_F(ConfigTest, PublicConfigDefaultsAndClamps)
{
    struct Case
    {
        const char* ini;
        uint16_t maxAtlas;
        int16_t mapAtlas;
        int16_t foregroundAtlas;
    };
    const Case cases[] = {
        { nullptr, 8192, 0, 2048 },
        { "[graphics]\nmaxAtlasSize=100\n", 2048, 0, 2048 },
        { "[graphics]\nmaxAtlasSize=4096\nmapAtlasSize=0x800\nforegroundAtlasSize=010\n", 4096, 2048, 8 },
        { "[graphics]\nmaxAtlasSize=big\nmapAtlasSize=-5\n", 8192, -5, 2048 },
        { "[graphics]\nmaxAtlasSize=70000\nmapAtlasSize=40000\nforegroundAtlasSize=-40000\n", 65535, 32767, -32768 },
        // A syntax error stops nothing: what was read is used.
        { "[graphics]\nmapAtlasSize=512\nthis line is broken\nforegroundAtlasSize=1024\n", 8192, 512, 1024 },
    };
    for (const Case& c : cases) {
        fs::remove(dataDir() / "config.ini");
        if (c.ini)
            writeDisk(dataDir() / "config.ini", c.ini);
        ConfigManager configs;
        configs.init();
        if (!c.ini) {
            EXPECT_TRUE(logHas("Failed to parse public config 'config.ini': unable to open file '/config.ini'"));
        }
        const PublicConfig& config = configs.getPublicConfig();
        EXPECT_EQ(config.maxAtlasSize, c.maxAtlas) << (c.ini ? c.ini : "no file");
        EXPECT_EQ(config.mapAtlasSize, c.mapAtlas) << (c.ini ? c.ini : "no file");
        EXPECT_EQ(config.foregroundAtlasSize, c.foregroundAtlas) << (c.ini ? c.ini : "no file");
        configs.terminate();
    }
}

TEST_F(ConfigTest, PublicConfigFonts)
{
    writeDisk(dataDir() / "config.ini",
              "[font]\nwidget=verdana-11px\nstatic-text=terminus\nanimated-text=a\ncreature-text=c\nitem-count=i\n");
    ConfigManager configs;
    configs.init();
    const PublicConfig& config = configs.getPublicConfig();
    EXPECT_EQ(config.widgetFont, "verdana-11px");
    EXPECT_EQ(config.staticTextFont, "terminus");
    EXPECT_EQ(config.animatedTextFont, "a");
    EXPECT_EQ(config.creatureTextFont, "c");
    EXPECT_EQ(config.itemCountFont, "i");
    configs.terminate();
}
