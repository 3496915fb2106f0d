#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A loose release: init.lua, modules.lock (written with
// "sha256sum init.lua modules/...", leaving out the stray module's
// descriptor) and its modules folder.
const std::string WorkDir = QEN_TEST_DATA_DIR "/program/modules";

class ModulesRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-user-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_userDir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_userDir); }

    std::filesystem::path m_userDir;
};

// Positions of the lines in the output, in the order given; npos for a missing one.
std::vector<size_t> positions(const std::string& out, const std::vector<std::string>& lines)
{
    std::vector<size_t> found;
    for (const auto& line : lines)
        found.push_back(out.find(line));
    return found;
}

}

TEST_F(ModulesRunTest, StartsTheModulesByPriorityAndLeavesWhenOneCallsExit)
{
    ChildProcess program(QEN_PROGRAM, { { "--no-update", "--user-dir=" + m_userDir.string() }, WorkDir, { "QEN_HEADLESS=1" }, {} });
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.wait(), 0) << program.output();
    const std::string& out = program.output();

    const std::vector<std::string> order{
        "load corelib", "load modulelib", "load startup", "load gamelib", "load client nil", "load game_shaders",
        "load game_interface", "load qen_exit", "qen_exit calls g_app.exit",
        // Shut-down unloads the most recently loaded first.
        "unload qen_exit", "unload game_interface", "unload client", "unload corelib",
    };
    const auto found = positions(out, order);
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_NE(found[i], std::string::npos) << order[i] << "\n" << out;
        if (i > 0) {
            EXPECT_LT(found[i - 1], found[i]) << order[i - 1] << " before " << order[i] << "\n" << out;
        }
    }

    EXPECT_NE(out.find("qen: module file not in modules.lock, skipped: /stray/stray.kvmod"), std::string::npos) << out;
    EXPECT_EQ(out.find("load stray"), std::string::npos);
    EXPECT_EQ(out.find("load phone"), std::string::npos);

    // The log file of the write directory holds the same lines.
    std::ifstream log(m_userDir / "quennith.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("load game_interface"), std::string::npos) << logged;
}
