#include "program/childprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// As the build script sees the checkout after its own cd.
const std::filesystem::path Checkout = std::filesystem::path(QEN_TEST_DATA_DIR "/../..").lexically_normal();

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A build folder that another checkout or generator made is refused before
// anything runs in it, and the message names the folder as it is on disk.
TEST(BuildScriptTest, AFolderMadeElsewhereIsNamedForRemovalAndLeftAlone)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qen-build-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    std::string checkout = Checkout.string();
    if (checkout.size() > 1 && checkout.back() == '/')
        checkout.pop_back();

    const struct Case
    {
        const char* what;
        std::string source;
        std::string generator;
    } cases[] = {
        { "another checkout", "/old/checkout", "Ninja" },
        { "another generator", checkout, "Unix Makefiles" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = root / ("build" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        const std::string cache = "CMAKE_HOME_DIRECTORY:INTERNAL=" + c.source + "\nCMAKE_GENERATOR:INTERNAL=" + c.generator + "\n";
        std::ofstream(folder / "CMakeCache.txt", std::ios::binary) << cache;

        ChildProcess script("/bin/bash", { { (Checkout / "scripts" / "build.sh").string() }, root.string(),
                                           { "QEN_BUILD_DIR=" + folder.string(), "QEN_BUILD_TARGETS=none" }, {} });
        ASSERT_TRUE(script.started());
        EXPECT_EQ(script.wait(std::chrono::seconds(60)), 1) << script.output();
        EXPECT_NE(script.output().find("The build folder '" + folder.string() + "' was made for " + c.source + " with " +
                                       c.generator + "; remove it (rm -rf '" + folder.string() + "')"),
                  std::string::npos)
            << script.output();
        EXPECT_EQ(readText(folder / "CMakeCache.txt"), cache);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    }
    std::filesystem::remove_all(root);
}

}
