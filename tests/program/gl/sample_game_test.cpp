#include "program/childprocess.h"
#include "app/platform/pixelimageloader.h"
#include "waitlimit.h"

#include <gtest/gtest.h>

// After gtest: the X11 headers define macros such as None.
#include "app/gl/xtestdriver.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef QEN_GAME_SERVER

namespace {

namespace fs = std::filesystem;

const std::string SampleDir = QEN_TEST_DATA_DIR "/../../sample";
const char* const LeakCheckOff = "ASAN_OPTIONS=detect_leaks=0";
const std::string Said = "hello guide";

struct Box
{
    int x, y, width, height;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
// On the roof: the water's two phases along the top of the map, and the
// player with its bars.
const Box Water{ 0, 0, 435, 100 };
const Box Player{ 190, 150, 60, 56 };

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value after "name " on a line of its own in the server's greeting.
std::string greeting(const std::string& output, const std::string& name)
{
    const size_t at = output.find(name + " ");
    if (at == std::string::npos)
        return {};
    const size_t from = at + name.size() + 1;
    return output.substr(from, output.find('\n', from) - from);
}

// The requests the server reports once stopped, "KIND X Y Z DETAIL" each.
std::vector<std::string> events(const std::string& output)
{
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Pings come by the clock, and what the server does not serve is not asked for by the keys.
        if (line.rfind("event ", 0) == 0 && line.rfind("event ping", 0) != 0 && line.rfind("event unhandled", 0) != 0)
            found.push_back(line.substr(6));
    }
    return found;
}

// A private display, the loopback game server with the sample's island, and
// the client on sample/ pointed at it as scripts/run.sh does. The keys are
// pressed through XTest on the private display only.
class SampleGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xserver = std::make_unique<ChildProcess>(
            "/bin/sh", ChildProcess::Options{ { "-c", "exec /usr/bin/Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null" },
                                              "/", {}, {} });
        ASSERT_TRUE(m_xserver->started());
        ASSERT_TRUE(m_xserver->waitForOutput("\n")) << m_xserver->output();
        m_display = ":" + m_xserver->output().substr(0, m_xserver->output().find('\n'));
        const char* previous = std::getenv("DISPLAY");
        m_previousDisplay = previous ? previous : "";
        m_hadDisplay = previous != nullptr;
        ::setenv("DISPLAY", m_display.c_str(), 1);
        m_x = std::make_unique<XTestDriver>();
        ASSERT_TRUE(m_x->display());

        std::string pattern = (fs::temp_directory_path() / "qen-sample-game-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_userDir = pattern;

        m_server = std::make_unique<ChildProcess>(QEN_GAME_SERVER, ChildProcess::Options{ { "--sample", "--events" }, "/", {}, {} });
        ASSERT_TRUE(m_server->started());
        ASSERT_TRUE(m_server->waitForOutput("rsa-e ") && m_server->waitForOutput("\n", std::chrono::seconds(5)));
        for (int i = 0; i < 50 && m_server->output().back() != '\n'; ++i)
            m_server->waitForOutput("\x01never", std::chrono::milliseconds(20));
        m_port = greeting(m_server->output(), "port");
        m_key = greeting(m_server->output(), "rsa-n") + ":" + greeting(m_server->output(), "rsa-e");
        ASSERT_FALSE(m_port.empty()) << m_server->output();
    }

    void TearDown() override
    {
        m_program.reset();
        m_x.reset();
        if (m_server && m_server->started()) {
            m_server->signal(SIGTERM);
            m_server->wait();
        }
        if (m_xserver) {
            m_xserver->signal(SIGTERM);
            m_xserver->wait();
        }
        if (m_hadDisplay)
            ::setenv("DISPLAY", m_previousDisplay.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        if (!m_userDir.empty())
            fs::remove_all(m_userDir);
    }

    void start()
    {
        m_program = std::make_unique<ChildProcess>(
            QEN_PROGRAM, ChildProcess::Options{ { "--user-dir=" + m_userDir.string(), "--sample-assets=" QEN_SAMPLE_ASSETS_DIR,
                                                  "--sample-server=127.0.0.1:" + m_port, "--sample-server-rsa=" + m_key },
                                                SampleDir,
                                                { "QEN_HEADLESS=1", "DISPLAY=" + m_display, LeakCheckOff },
                                                { "QEN_SCREENSHOT" } });
        ASSERT_TRUE(m_program->started());
        ASSERT_TRUE(waitFor("sample: running until the window is closed")) << m_program->output();
        ASSERT_TRUE(::waitFor([&] { return (m_window = m_x->findWindow("Quennith sample")) != 0; }, [] {},
                                      std::chrono::seconds(10)));
        // Without a window manager the keys go to the window under the pointer.
        m_x->moveTo(windowX() + 20, windowY() + 20);
    }

    int windowX() const { return origin().first; }
    int windowY() const { return origin().second; }
    std::pair<int, int> origin() const
    {
        IgnoredXErrors ignored(m_x->display());
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(m_x->display(), m_window, m_x->root(), 0, 0, &x, &y, &child);
        return { x, y };
    }
    std::pair<int, int> windowSize() const
    {
        IgnoredXErrors ignored(m_x->display());
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_x->display(), m_window, &attributes);
        return { attributes.width, attributes.height };
    }

    void tap(KeySym key) { m_x->tap(key); }
    void type(const std::string& text)
    {
        for (const char c : text)
            tap(c == ' ' ? XK_space : static_cast<KeySym>(c));
    }

    // Waits for the nth occurrence of a line part in the client's output.
    bool waitFor(const std::string& text, size_t occurrence = 1)
    {
        const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(20));
        while (m_program->count(text) < occurrence) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_program->waitForOutput("\x01never", std::chrono::milliseconds(50));
        }
        return true;
    }

    // One arrow press, then the position the client reports for its player.
    void walk(KeySym arrow, const std::string& position)
    {
        // A step is refused while the one before is still being walked.
        for (int attempt = 0; attempt < 10 && m_program->count("sample: player at " + position) == 0; ++attempt) {
            tap(arrow);
            const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::milliseconds(1000));
            while (m_program->count("sample: player at " + position) == 0 && std::chrono::steady_clock::now() < deadline)
                m_program->waitForOutput("\x01never", std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(waitFor("sample: player at " + position)) << m_program->output();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }

    std::unique_ptr<ChildProcess> m_xserver;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_program;
    std::unique_ptr<XTestDriver> m_x;
    std::string m_display;
    std::string m_previousDisplay;
    bool m_hadDisplay{ false };
    fs::path m_userDir;
    std::string m_port;
    std::string m_key;
    Window m_window{ 0 };
};

TEST_F(SampleGameTest, LogsInWalksUpTheStairsTalksAndLogsOut)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor("sample: loaded the thing types and sprites of client 772")) << m_program->output();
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

    // The game screen against the kept picture, within one step per channel.
    tap(XK_F12);
    ASSERT_TRUE(waitFor("sample: screenshot sample-screenshot-1.png")) << m_program->output();
    PixelImagePtr shot;
    ::waitFor([&] { return (shot = PixelImageLoader::decodePng(readText(m_userDir / "sample-screenshot-1.png"))) != nullptr; },
              [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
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

    // The logout button, in the lower right above the console.
    const auto [width, height] = windowSize();
    m_x->moveTo(windowX() + width - 166 + 8 + 48, windowY() + height - 120 - 8 - 12);
    m_x->button(1, true);
    m_x->button(1, false);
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
    const std::vector<std::string> expected{ "account-login-refused 0 0 0 Account number or password is not correct.",
                                             "account-login 0 0 0 772001",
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
