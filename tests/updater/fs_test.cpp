#include "updater/stdfs.h"
#include "updater/updater.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qen::updater;
namespace fsys = std::filesystem;

namespace {

class UpdaterFs : public ::testing::Test
{
protected:
    UpdaterFs()
    {
        folder = fsys::temp_directory_path() / ("qen-updater-fs-" + std::to_string(::getpid()));
        fsys::remove_all(folder);
        fsys::create_directories(folder);
    }
    ~UpdaterFs() override { fsys::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    void write(const std::string& name, const std::string& content) { std::ofstream(path(name), std::ios::binary) << content; }
    std::string read(const std::string& name)
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fsys::path folder;
    StdFs fs;
};

TEST_F(UpdaterFs, FileOperations)
{
    write("ten", "0123456789");
    write("eleven", "0123456789A");
    write("empty", "");
    EXPECT_EQ(fs.fileSize(folder.string()), -1);
    EXPECT_EQ(fs.fileSize(path("missing")), -1);
    EXPECT_EQ(fs.fileSize(path("empty")), 0);
    std::string out = "kept";
    EXPECT_TRUE(fs.readFile(path("ten"), out, 10));
    EXPECT_EQ(out, "0123456789");
    EXPECT_FALSE(fs.readFile(path("eleven"), out, 10));
    out = "kept";
    EXPECT_FALSE(fs.readFile(path("missing"), out, 10));
    EXPECT_EQ(out, "kept");

    // Into a folder that does not exist yet; no temporary left.
    EXPECT_EQ(fs.writeFileAtomic(path("a/b/cache.json"), "{}\n"), 0);
    EXPECT_EQ(read("a/b/cache.json"), "{}\n");
    EXPECT_FALSE(fsys::exists(path("a/b/cache.json.tmp")));
    // A rename onto a folder fails: the folder stays, the temporary goes.
    fsys::create_directories(path("taken"));
    write("taken/inside", "x");
    EXPECT_NE(fs.writeFileAtomic(path("taken"), "new"), 0);
    EXPECT_TRUE(fsys::is_directory(path("taken")));
    EXPECT_FALSE(fsys::exists(path("taken.tmp")));

    write("staging", std::string(700, 's'));
    int32_t errorClass = -1;
    auto writer = fs.openWriter(path("staging"), true, errorClass);
    ASSERT_TRUE(writer);
    EXPECT_EQ(errorClass, 0);
    EXPECT_TRUE(writer->write("tail", 4));
    EXPECT_TRUE(writer->close());
    EXPECT_EQ(read("staging"), std::string(700, 's') + "tail");
    writer = fs.openWriter(path("staging"), false, errorClass);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->close());
    EXPECT_EQ(fs.fileSize(path("staging")), 0);
    EXPECT_FALSE(fs.openWriter(path("empty/under-a-file"), false, errorClass));
    EXPECT_EQ(errorClass, FsOther);

    EXPECT_EQ(fs.rename(path("ten"), path("eleven")), 0);
    EXPECT_EQ(read("eleven"), "0123456789");
    EXPECT_EQ(fs.rename(path("ten"), path("eleven")), FsNotFound);
    EXPECT_EQ(fs.remove(path("missing")), FsNotFound);
    EXPECT_EQ(fs.remove(path("eleven")), 0);

    std::string hex = "kept";
    EXPECT_TRUE(fs.sha256File(path("empty"), hex));
    EXPECT_EQ(hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    hex = "kept";
    EXPECT_FALSE(fs.sha256File(path("missing"), hex));
    EXPECT_EQ(hex, "kept");

    EXPECT_EQ(fs.probeWritable(folder.string()), 0);
    EXPECT_FALSE(fsys::exists(path(".quennith-write-test")));
    EXPECT_EQ(fs.probeWritable(path("missing")), FsOther);
}

TEST_F(UpdaterFs, ErrorClassesAndParentFolders)
{
    const struct
    {
        std::errc condition;
        int32_t expected;
    } cases[] = {
        { std::errc::no_such_file_or_directory, 1 }, { std::errc::permission_denied, 2 },
        { std::errc::read_only_file_system, 2 },     { std::errc::operation_not_permitted, 2 },
        { std::errc::no_space_on_device, 3 },        { std::errc::cross_device_link, 3 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyError(std::make_error_code(c.condition)), c.expected);
        EXPECT_EQ(classifyError(std::error_code(static_cast<int>(c.condition), std::system_category())), c.expected);
    }
    EXPECT_EQ(classifyErrno(EACCES), 2);
    EXPECT_EQ(classifyErrno(EROFS), 2);
    EXPECT_EQ(classifyErrno(EPERM), 2);
    EXPECT_EQ(classifyErrno(ENOSPC), 3);

    const std::pair<const char*, const char*> parents[] = {
        { "/opt/q/quennith", "/opt/q" }, { "/quennith", "/" }, { "quennith", "." }, { "C:\\q\\x.exe", "C:\\q" }, { "", "." },
    };
    for (const auto& [path, parent] : parents)
        EXPECT_EQ(parentDirectory(path), parent) << path;
}

// A second name for the running build: the same file, not a copy, and a
// name already taken or a missing file is refused.
TEST_F(UpdaterFs, LinkGivesTheFileASecondName)
{
    write("quennith", "running build");
    ASSERT_EQ(fs.link(path("quennith"), path("quennith.old")), FsOk);
    EXPECT_TRUE(fsys::equivalent(path("quennith"), path("quennith.old")));
    EXPECT_EQ(read("quennith.old"), "running build");
    write("quennith.new", "new build");
    fsys::rename(path("quennith.new"), path("quennith"));
    EXPECT_EQ(read("quennith.old"), "running build");

    EXPECT_EQ(fs.link(path("quennith"), path("quennith.old")), FsOther);
    EXPECT_EQ(fs.link(path("missing"), path("elsewhere")), FsNotFound);
    EXPECT_FALSE(fsys::exists(path("elsewhere")));
}

TEST_F(UpdaterFs, RenameAcrossFileSystemsCopies)
{
    int calls = 0;
    StdFs crossing([&](const fsys::path&, const fsys::path&, std::error_code& error) {
        ++calls;
        error = std::make_error_code(std::errc::cross_device_link);
    });
    write("from", "payload");
    write("to", "old");
    EXPECT_EQ(crossing.rename(path("from"), path("to")), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(read("to"), "payload");
    EXPECT_FALSE(fsys::exists(path("from")));
    EXPECT_FALSE(fsys::exists(path("to.xdev")));

    // A full disk or refused rename surfaces as its class.
    StdFs full([](const fsys::path&, const fsys::path&, std::error_code& error) {
        error = std::make_error_code(std::errc::permission_denied);
    });
    write("from", "payload");
    EXPECT_EQ(full.rename(path("from"), path("to")), FsAccessDenied);
    EXPECT_EQ(full.writeFileAtomic(path("cache"), "x"), FsAccessDenied);
    EXPECT_FALSE(fsys::exists(path("cache.tmp")));
}

TEST(UpdaterContext, WithoutHooks)
{
    Updater updater;
    const uint64_t before = updater.nowMs();
    updater.sleepMs(0);
    updater.sleepMs(-1);
    updater.sleepMs(20);
    EXPECT_GE(updater.nowMs() - before, 20u);
    EXPECT_LT(updater.nowMs() - before, 5000u);
    EXPECT_NEAR(static_cast<double>(updater.nowSeconds()), static_cast<double>(std::time(nullptr)), 2.0);
    updater.log("updater: nowhere");  // no hook: nothing, no crash
    updater.report(0, "updater.checking", "", 0, 0, 0);  // no window either

    struct Seen : IUpdaterUi
    {
        ProgressState last;
        void update(const ProgressState& state) override { last = state; }
        int32_t takeCancelRequest() override { return 0; }
        void close() override {}
    } ui;
    updater.ui = &ui;
    updater.language = "en";
    updater.report(1, "updater.downloading", "detail", 5, 9, 2.5);
    EXPECT_EQ(ui.last.language, "en");
    EXPECT_EQ(ui.last.phase, 1u);
    EXPECT_EQ(ui.last.status, "updater.downloading");
    EXPECT_EQ(ui.last.detail, "detail");
    EXPECT_EQ(ui.last.done, 5u);
    EXPECT_EQ(ui.last.total, 9u);
    EXPECT_EQ(ui.last.speed, 2.5);
    EXPECT_EQ(ProgressState{}.language, "pt-BR");

    IUpdaterUi& null = nullUi();
    null.update(ui.last);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(null.takeCancelRequest(), 0);
    null.close();
    EXPECT_EQ(null.takeCancelRequest(), 0);
}

} // namespace
