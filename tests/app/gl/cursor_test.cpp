#include "app/gl/privatewindowfixture.h"

#include <filesystem>
#include <thread>

using namespace windowtest;

namespace {

constexpr unsigned long Red = 0xff0000;
constexpr unsigned long Blue = 0x0000ff;
constexpr unsigned long Green = 0x00ff00;

std::vector<uint8_t> solid(int count, unsigned long colour)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < count; ++i)
        pixels.insert(pixels.end(), { static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                      static_cast<uint8_t>(colour), 0xff });
    return pixels;
}

PixelImagePtr picture(unsigned long colour, std::vector<std::pair<unsigned long, int>> frames = {})
{
    auto image = std::make_shared<PixelImage>();
    image->size = Size(8, 8);
    image->channels = 4;
    image->pixels = solid(64, colour);
    for (const auto& [frameColour, delay] : frames)
        image->frames.push_back({ solid(64, frameColour), delay });
    return image;
}

class CursorTest : public PrivateWindowFixture<false>
{
protected:
    void SetUp() override
    {
        PrivateWindowFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(showWindow());
        pointAtWindow();
    }
};

TEST_F(CursorTest, AnimatedCursorChangesFramesAtTheirDelays)
{
    const int id = g_window.internalLoadMouseCursor(picture(Red, { { Red, 100 }, { Blue, 200 } }), Point(4, 4));
    ASSERT_GE(id, 0);
    g_window.setMouseCursor(id);
    ASSERT_TRUE(showsCursorColour(Red));

    struct Step
    {
        int64_t millis;
        unsigned long shown;
    };
    // Frame 2 after the first frame's 100 ms, frame 1 again 200 ms later.
    const Step steps[] = { { 99, Red }, { 1, Blue }, { 199, Blue }, { 1, Red }, { 100, Blue } };
    for (const Step& s : steps) {
        step(s.millis);
        EXPECT_EQ(shownCursorColour(), s.shown) << "after " << s.millis << " ms more";
    }
}

TEST_F(CursorTest, ImageCursorsAndTheArrow)
{
    const int green = g_window.internalLoadMouseCursor(picture(Green), Point(0, 0));
    const int blue = g_window.internalLoadMouseCursor(picture(Blue), Point(100, 100));
    ASSERT_EQ(blue, green + 1);
    g_window.setMouseCursor(blue);
    ASSERT_TRUE(showsCursorColour(Blue));
    // Ids outside the list change nothing.
    g_window.setMouseCursor(blue + 1);
    g_window.setMouseCursor(-1);
    pump();
    EXPECT_EQ(shownCursorColour(), Blue);

    g_window.restoreMouseCursor();
    ASSERT_TRUE(pumpUntil([] { return shownCursorColour() != Blue; }));
    g_window.setMouseCursor(green);
    ASSERT_TRUE(showsCursorColour(Green));
    g_window.setSystemCursor("no such cursor");
    ASSERT_TRUE(pumpUntil([] { return shownCursorColour() != Green; }));
}

TEST_F(CursorTest, CursorPicturesNeedFourChannels)
{
    const std::string dir = std::filesystem::temp_directory_path() / ("qen-cursor-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const unsigned char green[4] = { 0, 0xff, 0, 0xff };
    ASSERT_TRUE(writePng(dir + "/rgb.png", 8, 8, 3, green));
    ASSERT_TRUE(writePng(dir + "/rgba.png", 8, 8, 4, green));

    EXPECT_EQ(g_window.loadMouseCursor(dir + "/rgb.png", Point(0, 0)), -1);
    EXPECT_TRUE(loggedLine("The cursor image must have 4 channels"));
    EXPECT_EQ(g_window.loadMouseCursor(dir + "/missing", Point(0, 0)), -1);
    EXPECT_TRUE(loggedLine("unable to load cursor image file " + dir + "/missing"));

    const int id = g_window.loadMouseCursor(dir + "/rgba", Point(2, 2));
    ASSERT_GE(id, 0);
    g_window.setMouseCursor(id);
    EXPECT_TRUE(showsCursorColour(Green));
    std::filesystem::remove_all(dir);
}

TEST_F(CursorTest, CursorsLoadedOnAnotherThreadAreMadeOnTheMainThread)
{
    // While another thread appends, the main thread keeps reading the list.
    std::vector<int> ids;
    std::thread loader([&] {
        for (int i = 0; i < 20; ++i)
            ids.push_back(g_window.internalLoadMouseCursor(picture(i % 2 ? Blue : Red), Point(0, 0)));
        g_window.setMouseCursor(ids.back());
    });
    for (int i = 0; i < 50; ++i)
        pump();
    loader.join();
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1);
    EXPECT_TRUE(showsCursorColour(Blue));
}

}
