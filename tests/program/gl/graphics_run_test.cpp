#include "program/childprocess.h"

#include "app/platform/pixelimageloader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The running client starts graphics through its hooks: the driver lines
// are logged and shut-down is clean.
TEST(ProgramGraphicsTest, StartsGraphicsAndLogsTheDriver)
{
    ChildProcess program(QEN_PROGRAM, { { "--no-update" }, QEN_TEST_DATA_DIR "/program/workdir", { "QEN_HEADLESS=1", "QEN_TEST_MODE=exit" }, {} });
    EXPECT_EQ(program.wait(), 0) << program.output();
    const std::string out = program.output();
    EXPECT_NE(out.find("GPU "), std::string::npos) << out;
    EXPECT_NE(out.find("OpenGL "), std::string::npos) << out;
    EXPECT_EQ(out.find("Unable to init GLEW"), std::string::npos) << out;
}

// A script turns the interface from green to red and asks for a screenshot
// at once: the picture is red, never the green frame still on screen.
TEST(ProgramGraphicsTest, AScreenshotShowsTheInterfaceAsItWasAskedFor)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "qen-shot-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path userDir = pattern;
    ChildProcess program(QEN_PROGRAM, { { "--no-update", "--user-dir=" + userDir.string() }, QEN_TEST_DATA_DIR "/program/screenshot",
                                        { "QEN_HEADLESS=1" }, {} });
    EXPECT_EQ(program.wait(), 0) << program.output();
    ASSERT_NE(program.output().find("screenshot asked"), std::string::npos) << program.output();
    std::ifstream in(userDir / "shot.png", std::ios::binary);
    const auto image = PixelImageLoader::decodePng(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(image) << program.output();
    const size_t middle = (static_cast<size_t>(image->size.height / 2) * image->size.width + image->size.width / 2) * image->channels;
    EXPECT_EQ(image->pixels[middle], 255);
    EXPECT_EQ(image->pixels[middle + 1], 0);
    fs::remove_all(userDir);
}
