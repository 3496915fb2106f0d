#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The program as a user starts it, with no updater option: a build made
// from this repository has no signing key, so it checks for nothing and
// starts as a build without the updater does.
ChildProcess::Options plain(std::vector<std::string> args, std::string workDir)
{
    return { std::move(args), std::move(workDir), { "QEN_HEADLESS=1" }, { "DISPLAY" } };
}

class ProgramWithoutUpdateOption : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QEN_PROGRAM_CHECKS_FOR_UPDATES)
            GTEST_SKIP() << "this build checks for updates at start";
    }
};

TEST_F(ProgramWithoutUpdateOption, HelpPrintsTheUsageText)
{
    ChildProcess program(QEN_PROGRAM, plain({ "--help" }, QEN_TEST_DATA_DIR "/program/workdir"));
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0);
    const std::string& out = program.output();
    EXPECT_NE(out.find(std::string("Usage: ") + QEN_PROGRAM + " [options]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("updater: this build has no signing key; the update check is skipped\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("Quennith74:"), std::string::npos) << out;
}

TEST_F(ProgramWithoutUpdateOption, WithoutWorkDirectoryTheStartIsFatal)
{
    const auto empty = std::filesystem::temp_directory_path() / ("qen-plain-start-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    ChildProcess program(QEN_PROGRAM, plain({ "--help" }, empty.string()));
    EXPECT_EQ(program.wait(), 255);
    EXPECT_NE(program.output().find("Unable to find work directory, the application cannot be initialized."),
              std::string::npos)
        << program.output();
    EXPECT_EQ(program.output().find("Quennith74:"), std::string::npos) << program.output();
    std::filesystem::remove_all(empty);
}

}
