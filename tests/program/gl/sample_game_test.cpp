#include "samplegametest.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifdef QEN_GAME_SERVER

namespace {

using namespace samplegame;

const std::string Said = "hello guide";

struct Box
{
    int x, y, width, height;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
// On the roof: the water's two phases along the top of the map, and the
// player with its bars.
const Box Water{ 0, 0, 435, 110 };
const Box Player{ 190, 150, 60, 56 };

TEST_F(SampleGameTest, LogsInWalksUpTheStairsTalksAndLogsOut)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor("sample: loaded the thing types and sprites of client 772")) << m_program->output();
    // The island's imagery packs are cached and loaded for the minimap.
    for (const char* floor : { "5", "6", "7" })
        ASSERT_TRUE(waitFor(std::string("sample: imagery of floor ") + floor + ": ok")) << m_program->output();
    ASSERT_TRUE(waitFor("sample: login window shown")) << m_program->output();

    // Enter moves from the account to the password and logs in from there;
    // a refused password is shown and may be typed again.
    type("772001");
    tap(XK_Return);
    type("wrong");
    tap(XK_Return);
    ASSERT_TRUE(waitFor("sample: login window shows 'Account number or password is not correct.'")) << m_program->output();
    type("sample");
    tap(XK_Return);
    ASSERT_TRUE(waitFor("sample: character list shows 2 characters")) << m_program->output();
    tap(XK_Return);
    ASSERT_TRUE(waitFor("sample: game screen shown for Aria")) << m_program->output();
    ASSERT_TRUE(waitFor("sample: player at 105 99 7")) << m_program->output();
    ASSERT_TRUE(waitFor("sample: console shows '")) << "the login message";

    // Three steps north, then up the stairs to the roof.
    for (const char* position : { "105 98 7", "105 97 7", "105 96 7", "105 94 6" })
        ASSERT_NO_FATAL_FAILURE(walk(XK_Up, position));
    m_x->key(XK_Control_L, true);
    tap(XK_Left);
    m_x->key(XK_Control_L, false);

    tap(XK_Return);
    type(Said);
    tap(XK_Return);
    ASSERT_TRUE(waitFor("sample: console shows 'Aria: " + Said + "'")) << m_program->output();
    // A chime on the welcome, a step on each walk the keys started.
    EXPECT_EQ(m_program->count("sample: sound chime"), 1u) << m_program->output();
    EXPECT_GE(m_program->count("sample: sound step"), 4u) << m_program->output();
    EXPECT_EQ(m_program->count("(audio is off)"), 0u) << m_program->output();

    // The game screen against the kept picture, within one step per channel.
    const PixelImagePtr shot = screenshot(1);
    ASSERT_TRUE(shot);
    const PixelImagePtr want = PixelImageLoader::decodePng(readText(QEN_TEST_DATA_DIR "/program/sample_game.png"));
    ASSERT_TRUE(want);
    ASSERT_EQ(shot->size, want->size);
    ASSERT_EQ(shot->channels, want->channels);
    size_t differing = 0;
    for (int y = 0; y < shot->size.height; ++y) {
        for (int x = 0; x < shot->size.width; ++x) {
            if (Water.contains(x, y) || Player.contains(x, y))
                continue;
            const size_t at = (static_cast<size_t>(y) * shot->size.width + x) * shot->channels;
            for (int c = 0; c < shot->channels; ++c) {
                if (std::abs(shot->pixels[at + c] - want->pixels[at + c]) > 1) {
                    ++differing;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0u);
    if (differing != 0) {
        const fs::path kept = fs::temp_directory_path() / "sample_game-got.png";
        fs::copy_file(m_userDir / "sample-screenshot-1.png", kept, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << "screenshot kept as " << kept;
    }

    clickLogout();
    ASSERT_TRUE(waitFor("sample: left the game")) << m_program->output();
    ASSERT_TRUE(waitFor("sample: login window shown", 2)) << m_program->output();
    EXPECT_EQ(m_program->count("sample: login window shows 'Logged out.'"), 1u) << m_program->output();

    m_x->sendDeleteWindow(m_window);
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();
    const std::string log = readText(m_userDir / "quennith.log");
    EXPECT_NE(log.find("sample: window closed, shutting down"), std::string::npos) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[warning]"), std::string::npos) << log;

    // The server saw each request in order.
    m_server->signal(SIGTERM);
    EXPECT_EQ(m_server->wait(), 0);
    const std::vector<std::string> seen = events(m_server->output());
    // The account login carries the generated files' signatures.
    const auto signature = [](const char* file) {
        const std::string bytes = readText(fs::path(QEN_SAMPLE_ASSETS_DIR) / "things" / "772" / file).substr(0, 4);
        char text[16];
        std::snprintf(text, sizeof(text), "%02X%02X%02X%02X", static_cast<uint8_t>(bytes[3]), static_cast<uint8_t>(bytes[2]),
                      static_cast<uint8_t>(bytes[1]), static_cast<uint8_t>(bytes[0]));
        return std::string(text);
    };
    const std::vector<std::string> expected{ "account-login-refused 0 0 0 Account number or password is not correct.",
                                             "account-login 0 0 0 772001 signatures " + signature("sample.dat") + " " +
                                                 signature("sample.spr") + " 00000000",
                                             "game-login 105 99 7 Aria",
                                             "walk 105 98 7 ",
                                             "walk 105 97 7 ",
                                             "walk 105 96 7 ",
                                             "walk 105 94 6 ",
                                             "turn 105 94 6 ",
                                             "talk 105 94 6 " + Said,
                                             "logout 105 94 6 " };
    EXPECT_EQ(seen, expected) << m_server->output();

    // The account, host and port are kept; the password is not.
    const std::string settings = readText(m_userDir / "config.kvml");
    EXPECT_NE(settings.find("login-account: 772001"), std::string::npos) << settings;
    EXPECT_NE(settings.find("login-port: " + m_port), std::string::npos) << settings;
    EXPECT_EQ(settings.find("sample"), std::string::npos) << settings;
}

}

#endif
