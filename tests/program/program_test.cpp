#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string WorkDir = QEN_TEST_DATA_DIR "/program/workdir";

ChildProcess::Options headless(std::vector<std::string> args, std::string workDir)
{
    args.insert(args.begin(), "--no-update");
    return { std::move(args), std::move(workDir), { "QEN_HEADLESS=1" }, { "DISPLAY" } };
}

const std::string UsageText =
    " [options]\n"
    "\n"
    "General options:\n"
    "  --help, -h, /?              Show this help message and exit\n"
    "  --user-dir=<path>           Use <path> for configs/profiles instead of the default user dir\n"
    "  --no-update                 Skip the startup update check (Windows)\n"
    "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 && ENABLE_ENCRYPTION_BUILDER == 1 build)\n"
    "\n"
    "DAT debugging:\n"
    "  --dump-dat-to-json=<path|ver> Dump the specified Velka DAT file or version as JSON (requires FRAMEWORK_EDITOR build)\n"
    "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
    "    --dump-dat-compact          Emit compact (single-line) JSON\n";

TEST(ProgramStartTest, HelpPrintsTheUsageTextAndEndsBeforeTheEngineStarts)
{
    ASSERT_EQ(UsageText.size(), 642u);
    // Each help spelling, also among other arguments; no display is needed
    // because the engine never starts.
    for (const std::vector<std::string>& args : { std::vector<std::string>{ "--help" },
                                                  std::vector<std::string>{ "--no-update", "-h" },
                                                  std::vector<std::string>{ "unknown", "/?", "--other=1" } }) {
        SCOPED_TRACE(args.front());
        ChildProcess program(QEN_PROGRAM, headless(args, WorkDir));
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.wait(), 0);
        const std::string expected = std::string("Usage: ") + QEN_PROGRAM + UsageText;
        const std::string& out = program.output();
        ASSERT_GE(out.size(), expected.size()) << out;
        EXPECT_EQ(out.substr(out.size() - expected.size()), expected);
        EXPECT_EQ(out.find("Startup options"), std::string::npos);
    }
}

TEST(ProgramStartTest, HelpSpellingsMustMatchWhole)
{
    // Not help requests: without a display the engine's start then fails on
    // the window, after the point where help would have ended the run.
    for (const char* arg : { "--Help", "-H", "-help", "/??" }) {
        SCOPED_TRACE(arg);
        ChildProcess program(QEN_PROGRAM, headless({ arg }, WorkDir));
        EXPECT_EQ(program.wait(), 255);
        EXPECT_EQ(program.output().find("Usage: "), std::string::npos);
    }
}

TEST(ProgramStartTest, WithoutWorkDirectoryTheStartIsFatal)
{
    const auto empty = std::filesystem::temp_directory_path() / ("qen-no-workdir-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    // The help request comes after the work-directory search.
    for (const std::vector<std::string>& args : { std::vector<std::string>{}, std::vector<std::string>{ "--help" } }) {
        ChildProcess program(QEN_PROGRAM, headless(args, empty.string()));
        EXPECT_EQ(program.wait(), 255);
        EXPECT_NE(program.output().find("Unable to find work directory, the application cannot be initialized."),
                  std::string::npos)
            << program.output();
        EXPECT_EQ(program.output().find("Usage: "), std::string::npos);
    }
    std::filesystem::remove_all(empty);
}

}
