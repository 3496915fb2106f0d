#include "module_support.h"

#include <physfs.h>

namespace {

// Every case has the module "good", listed correctly, beside the module
// "mymod" whose lock line the case writes.
class ModuleLockTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        writeModuleFile("good/good.lua", "note('good')");
        writeModule("good", "  autoload: true\n  scripts: [ good ]\n");
        writeModuleFile("mymod/mymod.lua", "note('mymod')");
        writeModule("mymod", "  autoload: true\n  scripts: [ mymod ]\n");
    }

    std::string goodLine() const { return digest("good/good.kvmod") + "  modules/good/good.kvmod\n"; }

    std::string digest(const std::string& relative) const
    {
        std::ifstream in(modulesDir() / relative, std::ios::binary);
        return Crypt::sha256(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    static size_t count(std::string_view text, std::string_view part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    static constexpr const char* Skipped = "qen: module file not in modules.lock, skipped: /mymod/mymod.kvmod";
};

}

TEST_F(ModuleLockTest, OnlyDescriptorsListedWithTheirDigestAreDiscovered)
{
    const std::string current = digest("mymod/mymod.kvmod");
    const std::string older = Crypt::sha256("Module\n  name: mymod\n");
    std::string upper = current;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const struct { const char* what; std::string line; bool admitted; } cases[] = {
        { "listed", current + "  modules/mymod/mymod.kvmod\n", true },
        { "last line without a line feed", current + "  modules/mymod/mymod.kvmod", true },
        { "the separator's second character is not read", current + " *modules/mymod/mymod.kvmod\n", true },
        { "not listed", current + "  modules/mymod/other.kvmod\n", false },
        { "digest of an older version", older + "  modules/mymod/mymod.kvmod\n", false },
        { "carriage return before the line feed", current + "  modules/mymod/mymod.kvmod\r\n", false },
        { "upper-case digest", upper + "  modules/mymod/mymod.kvmod\n", false },
        { "path with a leading slash", current + "  /modules/mymod/mymod.kvmod\n", false },
        { "one blank only", current + " modules/mymod/mymod.kvmod\n", false },
        { "first of two entries counts", older + "  modules/mymod/mymod.kvmod\n" + current + "  modules/mymod/mymod.kvmod\n", false },
    };
    for (const auto& c : cases) {
        g_modules.clear();
        g_qen.resetModuleLock();
        clearNotes();
        writeLock(goodLine() + c.line);

        LogCapture log;
        g_modules.discoverModules();
        g_modules.autoLoadModules(9999);
        EXPECT_EQ(count(log.text(), Skipped), c.admitted ? 0u : 1u) << c.what << "\n" << log.text();
        EXPECT_EQ(static_cast<bool>(g_modules.getModule("mymod")), c.admitted) << c.what;
        EXPECT_EQ(notes(), c.admitted ? "good mymod" : "good") << c.what;
    }
}

TEST_F(ModuleLockTest, AMissingOrEmptyListIsReportedOnceAndAdmitsNothing)
{
    const struct { const char* what; bool write; std::string text; } cases[] = {
        { "missing", false, "" },
        { "empty", true, "" },
        { "no valid line", true, "not a digest line\n\n" + std::string(64, 'a') + "\n" },
    };
    for (const auto& c : cases) {
        g_modules.clear();
        g_qen.resetModuleLock();
        std::filesystem::remove(workDir() / "modules.lock");
        if (c.write)
            writeLock(c.text);

        LogCapture log;
        g_modules.discoverModules();
        g_modules.discoverModules();
        EXPECT_EQ(count(log.text(), "qen: modules.lock missing or empty; no module will be discovered"), 1u) << c.what << log.text();
        EXPECT_EQ(count(log.text(), "qen: module file not in modules.lock, skipped: /good/good.kvmod"), 2u) << c.what;
        EXPECT_EQ(count(log.text(), Skipped), 2u) << c.what;
        EXPECT_TRUE(g_modules.getModules().empty()) << c.what;
    }
}

TEST_F(ModuleLockTest, TheListIsReadOnceARun)
{
    writeLock(goodLine());
    g_modules.discoverModules();
    writeLock(goodLine() + digest("mymod/mymod.kvmod") + "  modules/mymod/mymod.kvmod\n");
    LogCapture log;
    g_modules.discoverModules();
    EXPECT_FALSE(g_modules.getModule("mymod"));
    EXPECT_TRUE(g_modules.getModule("good"));
}

TEST_F(ModuleLockTest, OnlyDescriptorsDirectlyInAModuleFolderAreFound)
{
    writeModuleFile("mymod/deeper/hidden.kvmod", "Module\n  name: hidden\n  autoload: true\n");
    writeModuleFile("loose.kvmod", "Module\n  name: loose\n  autoload: true\n");
    writeLock();
    g_modules.discoverModules();
    EXPECT_EQ(names(g_modules.getModules()), "good mymod");
}

TEST_F(ModuleLockTest, TheCheckedBytesAreTheParsedBytes)
{
    writeLock();
    // A descriptor of the same name earlier on the search path: the listed
    // one is still the one read.
    const auto shadow = workDir() / "shadow";
    writeDisk(shadow / "mymod" / "mymod.kvmod", "Module\n  name: mymod\n  autoload: true\n  description: replaced\n"
                                                "  scripts: [ /mymod/evil ]\n");
    writeDisk(shadow / "mymod" / "evil.lua", "note('evil')");
    ASSERT_TRUE(g_resources.addSearchPath(shadow.string(), true));
    ASSERT_EQ(g_resources.readFileContents("/mymod/mymod.kvmod").find("replaced") != std::string::npos, true);

    g_modules.discoverModules();
    g_modules.autoLoadModules(9999);
    ASSERT_TRUE(g_modules.getModule("mymod"));
    EXPECT_EQ(g_modules.getModule("mymod")->getDescription(), "");
    EXPECT_EQ(notes(), "good mymod");
}

TEST_F(ModuleLockTest, AFaultyDescriptorIsSkippedAndTheOthersLoad)
{
    writeModule("mymod", "  autoload: true\n  sandboxed: maybe\n");
    writeLock();
    LogCapture log;
    g_modules.discoverModules();
    g_modules.autoLoadModules(9999);
    EXPECT_TRUE(contains(log.text(), "Unable to discover module from file '/mymod/mymod.kvmod': ")) << log.text();
    EXPECT_FALSE(g_modules.getModule("mymod"));
    EXPECT_EQ(notes(), "good");
}

TEST_F(ModuleLockTest, AListedDescriptorThatCannotBeReadSaysWhy)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
        const char* reason;
    };
    const std::vector<Case> cases{
        { "a folder in its place", [](const auto& file) { std::filesystem::create_directory(file); }, "Is a directory" },
        { "a link to nothing", [](const auto& file) { std::filesystem::create_symlink("nowhere.kvmod", file); },
          "No such file or directory" },
    };
    for (const Case& c : cases) {
        g_modules.clear();
        g_qen.resetModuleLock();
        const auto file = modulesDir() / "mymod" / "mymod.kvmod";
        std::filesystem::remove_all(file);
        c.spoil(file);
        writeLock(goodLine() + Crypt::sha256("") + "  modules/mymod/mymod.kvmod\n");

        LogCapture log;
        g_modules.discoverModules();
        const std::string text = log.text();
        EXPECT_EQ(count(text, Skipped), 0u) << c.what << "\n" << text;
        EXPECT_TRUE(contains(text, "qen: module file /mymod/mymod.kvmod cannot be read, skipped: ")) << c.what << "\n" << text;
        EXPECT_TRUE(contains(text, c.reason)) << c.what << "\n" << text;
        EXPECT_TRUE(g_modules.getModule("good")) << c.what;
    }
}

namespace {

// An archive whose folder "lost" (or whose root) cannot be listed, as a
// folder without read permission answers a user who is not its owner.
bool g_rootUnlistable = false;

void* openUnlistable(PHYSFS_Io* io, const char* name, int forWrite, int* claimed)
{
    *claimed = std::string_view(name).ends_with(".unlistable");
    return *claimed && !forWrite ? io : nullptr;
}

// The archive reads nothing from its I/O, which owns nothing either.
PHYSFS_Io g_noBytes{ 0,
                     nullptr,
                     [](PHYSFS_Io*, void*, PHYSFS_uint64) -> PHYSFS_sint64 { return -1; },
                     nullptr,
                     [](PHYSFS_Io*, PHYSFS_uint64) { return 1; },
                     [](PHYSFS_Io*) -> PHYSFS_sint64 { return 0; },
                     [](PHYSFS_Io*) -> PHYSFS_sint64 { return 0; },
                     [](PHYSFS_Io*) -> PHYSFS_Io* { return nullptr; },
                     nullptr,
                     [](PHYSFS_Io*) {} };

PHYSFS_EnumerateCallbackResult enumerateUnlistable(void*, const char* dir, PHYSFS_EnumerateCallback callback,
                                                   const char* origdir, void* data)
{
    if (*dir == '\0' && !g_rootUnlistable)
        return callback(data, origdir, "lost");
    PHYSFS_setErrorCode(PHYSFS_ERR_PERMISSION);
    return PHYSFS_ENUM_ERROR;
}

int statUnlistable(void*, const char* name, PHYSFS_Stat* st)
{
    const std::string_view path(name);
    if (!path.empty() && path != "lost") {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
        return 0;
    }
    *st = PHYSFS_Stat{};
    st->filetype = PHYSFS_FILETYPE_DIRECTORY;
    st->readonly = 1;
    return 1;
}

PHYSFS_Io* openNothing(void*, const char*)
{
    PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
    return nullptr;
}

int refuse(void*, const char*)
{
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return 0;
}

const PHYSFS_Archiver UnlistableArchiver{ 0,
                                          { "UNLISTABLE", "folders that cannot be listed", "tests", "", 0 },
                                          &openUnlistable,
                                          &enumerateUnlistable,
                                          &openNothing,
                                          &openNothing,
                                          &openNothing,
                                          &refuse,
                                          &refuse,
                                          &statUnlistable,
                                          [](void*) {} };

}

TEST_F(ModuleLockTest, AFolderThatCannotBeListedIsNamedWithTheReason)
{
    writeLock(goodLine());
    ASSERT_TRUE(PHYSFS_registerArchiver(&UnlistableArchiver));
    ASSERT_TRUE(PHYSFS_mountIo(&g_noBytes, "folders.unlistable", nullptr, 1));

    for (const bool rootUnlistable : { false, true }) {
        g_rootUnlistable = rootUnlistable;
        g_modules.clear();
        LogCapture log;
        g_modules.discoverModules();
        const std::string text = log.text();
        if (rootUnlistable) {
            // The entry that failed, by its real path: the folders on disk list.
            EXPECT_TRUE(contains(text, "Unable to list the module folders in 'folders.unlistable': permission denied"))
                << text;
        } else {
            EXPECT_TRUE(contains(text, "Unable to list the module folder 'folders.unlistable/lost': permission denied"))
                << text;
            EXPECT_TRUE(g_modules.getModule("good"));
        }
    }
    g_rootUnlistable = false;
    PHYSFS_unmount("folders.unlistable");
    PHYSFS_deregisterArchiver("UNLISTABLE");
}
