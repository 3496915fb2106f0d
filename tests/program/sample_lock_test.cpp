#include "app/core/crypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::filesystem::path SampleDir = QEN_TEST_DATA_DIR "/../../sample";

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The module manager admits only descriptors listed with their digest, so a
// changed file of the sample must come with a new lock.
TEST(SampleLockTest, ListsEveryFileOfTheSampleWithItsDigest)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SampleDir)) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = entry.path().lexically_relative(SampleDir).generic_string();
        if (relative != "modules.lock")
            files.push_back(relative);
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    std::string expected;
    for (const auto& file : files)
        expected += Crypt::sha256(readText(SampleDir / file)) + "  " + file + "\n";
    EXPECT_EQ(readText(SampleDir / "modules.lock"), expected) << "sample/modules.lock is stale: run scripts/sample-lock.sh";
}

}
