#include "program/childprocess.h"

#include "app/platform/pixelimageloader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}

// The client shows the test card, made of widgets, through its draw pools
// and saves the window; the picture matches the reference within one step
// per channel.
TEST(ProgramTestCardTest, ScreenshotMatchesTheReference)
{
    const fs::path userDir = fs::temp_directory_path() / ("qen-testcard-" + std::to_string(::getpid()));
    fs::remove_all(userDir);
    ChildProcess program(QEN_PROGRAM, { { "--no-update", "--user-dir=" + userDir.string() }, QEN_TEST_DATA_DIR "/program/testcard",
                                        { "QEN_HEADLESS=1", "QEN_SCREENSHOT=testcard.png",
                                          std::string("QEN_SAMPLE_DIR=") + QEN_TEST_DATA_DIR "/../../sample" },
                                        {} });
    ASSERT_EQ(program.wait(), 0) << program.output();
    const std::string shot = readFile(userDir / "testcard.png");
    ASSERT_FALSE(shot.empty()) << program.output();
    const std::string reference = readFile(QEN_TEST_DATA_DIR "/program/testcard.png");
    ASSERT_FALSE(reference.empty());

    const auto got = PixelImageLoader::decodePng(shot);
    const auto want = PixelImageLoader::decodePng(reference);
    ASSERT_TRUE(got && want);
    ASSERT_EQ(got->size, want->size);
    ASSERT_EQ(got->pixels.size(), want->pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < got->pixels.size(); ++i)
        differing += std::abs(got->pixels[i] - want->pixels[i]) > 1;
    EXPECT_EQ(differing, 0u);
    fs::remove_all(userDir);
}
