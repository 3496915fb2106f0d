#include "module_support.h"

using ModuleDescriptorTest = ModuleTest;

TEST_F(ModuleDescriptorTest, ReadsEveryKeyOfTheDescriptor)
{
    writeModule("client", "  description: The client\n"
                          "  author: someone\n"
                          "  website: example.org\n"
                          "  version: 1.2\n"
                          "  minClientVersion: 772\n"
                          "  enabled: false\n"
                          "  autoload: true\n"
                          "  autoload-priority: -5\n"
                          "  reloadable: false\n"
                          "  sandboxed: true\n"
                          "  dependencies: [ corelib, gamelib ]\n"
                          "  load-later:\n"
                          "    - game_a\n"
                          "    - ~\n"
                          "    - game_b\n"
                          "  @onLoad: |\n"
                          "    init()\n"
                          "  @onUnload: terminate()\n");
    const auto module = discover("client");
    ASSERT_TRUE(module);
    EXPECT_EQ(module->getName(), "client");
    EXPECT_EQ(module->getDescription(), "The client");
    EXPECT_EQ(module->getAuthor(), "someone");
    EXPECT_EQ(module->getWebsite(), "example.org");
    EXPECT_EQ(module->getVersion(), "1.2");
    EXPECT_FALSE(module->isEnabled());
    EXPECT_TRUE(module->isAutoLoad());
    EXPECT_EQ(module->getAutoLoadPriority(), -5);
    EXPECT_FALSE(module->isReloadable());
    EXPECT_TRUE(module->isSandboxed());
    EXPECT_EQ(module->getDependencies(), (std::vector<std::string>{ "corelib", "gamelib" }));
    EXPECT_EQ(module->getLoadLaterModules(), (std::vector<std::string>{ "game_a", "game_b" }));
    EXPECT_EQ(module->getLoadCode().first, "@/client/client.kvmod:18:[@onLoad]");
    EXPECT_EQ(module->getLoadCode().second, "init()\n");
    EXPECT_EQ(module->getUnloadCode(), (std::pair<std::string, std::string>{ "@/client/client.kvmod:20:[@onUnload]", "terminate()" }));
}

TEST_F(ModuleDescriptorTest, MissingAndNullKeysTakeTheirDefaults)
{
    writeModule("bare");
    writeModule("nulls", "  autoload-priority: ~\n  reloadable: ~\n  enabled: ~\n");
    for (const char* name : { "bare", "nulls" }) {
        const auto module = discover(name);
        ASSERT_TRUE(module) << name;
        EXPECT_TRUE(module->isEnabled()) << name;
        EXPECT_FALSE(module->isAutoLoad()) << name;
        EXPECT_TRUE(module->isReloadable()) << name;
        EXPECT_FALSE(module->isSandboxed()) << name;
        EXPECT_EQ(module->getAutoLoadPriority(), 9999) << name;
        EXPECT_EQ(module->getDescription(), "") << name;
        EXPECT_TRUE(module->getScripts().empty()) << name;
        EXPECT_TRUE(module->getLoadCode().second.empty()) << name;
    }
}

TEST_F(ModuleDescriptorTest, AMalformedDescriptorGivesNoModule)
{
    const struct { const char* name; const char* text; const char* reason; } cases[] = {
        { "yes", "Module\n  name: yes\n  enabled: yes\n", "yes" },
        { "high", "Module\n  name: high\n  autoload-priority: high\n", "high" },
        { "float", "Module\n  name: float\n  autoload-priority: 1.5\n", "1.5" },
        { "noname", "Module\n  description: nameless\n", "name" },
        { "noroot", "Other\n  name: noroot\n", "Module" },
        { "tabs", "Module\n\tname: tabs\n", "" },
    };
    for (const auto& c : cases) {
        writeModuleFile(std::string(c.name) + "/" + c.name + ".kvmod", c.text);
        LogCapture log;
        EXPECT_FALSE(discover(c.name)) << c.name;
        const std::string prefix = std::string("Unable to discover module from file '/") + c.name + "/" + c.name + ".kvmod': ";
        EXPECT_TRUE(contains(log.text(), prefix)) << log.text();
        EXPECT_TRUE(contains(log.text(), c.reason)) << log.text();
        EXPECT_FALSE(g_modules.getModule(c.name)) << c.name;
    }
    EXPECT_TRUE(g_modules.getModules().empty());
}

TEST_F(ModuleDescriptorTest, ScriptsResolveAgainstTheDescriptorFolderWithoutExtension)
{
    writeModuleFile("ui_mod/ui/b.lua", "");
    writeModuleFile("ui_mod/ui/a.lua", "");
    writeModuleFile("ui_mod/ui/deep/c.lua", "");
    writeModuleFile("ui_mod/ui/style.otui", "");
    writeModule("ui_mod", "  scripts:\n"
                          "    - main.lua\n"
                          "    - ui/b\n"
                          "    - ui/*\n"
                          "    - /shared/tools.lua\n"
                          "    - v1.2/init\n"
                          "    - main.lua\n");
    const auto module = discover("ui_mod");
    ASSERT_TRUE(module);
    // The listing adds only files not yet listed; plain entries repeat.
    EXPECT_EQ(module->getScripts(), (std::vector<std::string>{ "/ui_mod/main", "/ui_mod/ui/b", "/ui_mod/ui/a",
                                                              "/ui_mod/ui/deep/c", "/shared/tools", "/ui_mod/v1.2/init",
                                                              "/ui_mod/main" }));
}

TEST_F(ModuleDescriptorTest, DeviceEntriesNameATypeAndAnOptionalSystem)
{
    writeModule("devices", "  devices: [ mobile:android, desktop, :windows, toaster:linux ]\n");
    const auto module = discover("devices");
    ASSERT_TRUE(module);
    const auto& devices = module->getDevices();
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].type, DeviceMobile);
    EXPECT_EQ(devices[0].os, OsAndroid);
    EXPECT_EQ(devices[1].type, DeviceDesktop);
    EXPECT_EQ(devices[1].os, OsUnknown);
    // The only piece of ":windows" is looked up as a device type: any device.
    EXPECT_EQ(devices[2].type, DeviceUnknown);
    EXPECT_EQ(devices[2].os, OsUnknown);
    EXPECT_EQ(devices[3].type, DeviceUnknown);
    EXPECT_EQ(devices[3].os, OsLinux);
}

TEST_F(ModuleDescriptorTest, ASecondDescriptorWithATakenNameIsRefused)
{
    writeModule("twice", "  version: 1\n  dependencies: [ a ]\n  scripts: [ twice ]\n");
    writeModuleFile("other/twice.kvmod",
                    "Module\n  name: twice\n  version: 2\n  dependencies: [ b ]\n  scripts: [ intruder ]\n");
    const auto first = discover("twice");
    ASSERT_TRUE(first);
    {
        LogCapture log;
        EXPECT_EQ(g_modules.discoverModule("/other/twice.kvmod"), nullptr);
        EXPECT_TRUE(contains(log.text(), "Unable to discover module from file '/other/twice.kvmod': module 'twice' is "
                                         "already discovered from '/twice/twice.kvmod'"))
            << log.text();
    }
    EXPECT_EQ(first->getVersion(), "1");
    EXPECT_EQ(first->getDependencies(), (std::vector<std::string>{ "a" }));
    EXPECT_EQ(first->getScripts(), (std::vector<std::string>{ "/twice/twice" }));
    EXPECT_EQ(g_modules.getModules().size(), 1u);

    // Its own descriptor read again still counts as the same module, and
    // its lists are read afresh, not added to the earlier ones.
    writeModule("twice", "  version: 1\n  dependencies: [ a ]\n  scripts: [ twice ]\n  load-later: [ c ]\n"
                         "  devices: [ desktop ]\n");
    EXPECT_EQ(discover("twice"), first);
    EXPECT_EQ(discover("twice"), first);
    EXPECT_EQ(first->getDependencies(), (std::vector<std::string>{ "a" }));
    EXPECT_EQ(first->getScripts(), (std::vector<std::string>{ "/twice/twice" }));
    EXPECT_EQ(first->getLoadLaterModules(), (std::vector<std::string>{ "c" }));
    EXPECT_EQ(first->getDevices().size(), 1u);
}
