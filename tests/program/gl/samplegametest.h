#pragma once

// The sample run against the loopback game server on a private display: the
// fixture of the end-to-end tests that drive its windows with XTest keys.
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

namespace samplegame {

namespace fs = std::filesystem;

inline const std::string SampleDir = QEN_TEST_DATA_DIR "/../../sample";
inline const char* const LeakCheckOff = "ASAN_OPTIONS=detect_leaks=0";

inline std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value after "name " on a line of its own in the server's greeting.
inline std::string greeting(const std::string& output, const std::string& name)
{
    const size_t at = output.find(name + " ");
    if (at == std::string::npos)
        return {};
    const size_t from = at + name.size() + 1;
    return output.substr(from, output.find('\n', from) - from);
}

// The requests the server reports once stopped, "KIND X Y Z DETAIL" each.
inline std::vector<std::string> events(const std::string& output)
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

        m_server = std::make_unique<ChildProcess>(QEN_GAME_SERVER, ChildProcess::Options{ serverOptions(), "/", {}, {} });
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
            QEN_PROGRAM, ChildProcess::Options{ { "--no-update", "--user-dir=" + m_userDir.string(), "--sample-assets=" + assetsDir(),
                                                  "--sample-server=127.0.0.1:" + m_port, "--sample-server-rsa=" + m_key },
                                                SampleDir,
                                                // Sound on, through OpenAL's null device; set at all,
                                                // QEN_HEADLESS still keeps error dialogs away.
                                                { "QEN_HEADLESS=0", "ALSOFT_DRIVERS=null", "DISPLAY=" + m_display, LeakCheckOff },
                                                { "QEN_SCREENSHOT" } });
        ASSERT_TRUE(m_program->started());
        ASSERT_TRUE(waitFor("sample: running until the window is closed")) << m_program->output();
        ASSERT_TRUE(::waitFor([&] { return (m_window = m_x->findWindow("Quennith sample")) != 0; }, [] {},
                                      std::chrono::seconds(10)));
        // Without a window manager the keys go to the window under the pointer.
        m_x->moveTo(windowX() + 20, windowY() + 20);
    }

    virtual std::vector<std::string> serverOptions() const { return { "--sample", "--events" }; }
    virtual std::string assetsDir() const { return QEN_SAMPLE_ASSETS_DIR; }

    // The account's password, then the first character, into the game;
    // placed, once the client shows the player on the map.
    void enterAsAria(bool placed = true)
    {
        ASSERT_TRUE(waitFor("sample: login window shown")) << m_program->output();
        type("772001");
        tap(XK_Return);
        type("sample");
        tap(XK_Return);
        ASSERT_TRUE(waitFor("sample: character list shows 2 characters")) << m_program->output();
        tap(XK_Return);
        ASSERT_TRUE(waitFor("sample: game screen shown for Aria")) << m_program->output();
        if (placed) {
            ASSERT_TRUE(waitFor("sample: player at 105 99 7")) << m_program->output();
        }
    }

    // F12's picture of the window, the nth of the run, once written.
    PixelImagePtr screenshot(int nth)
    {
        const std::string name = "sample-screenshot-" + std::to_string(nth) + ".png";
        tap(XK_F12);
        EXPECT_TRUE(waitFor("sample: screenshot " + name)) << m_program->output();
        PixelImagePtr shot;
        ::waitFor([&] { return (shot = PixelImageLoader::decodePng(readText(m_userDir / name))) != nullptr; },
                  [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        return shot;
    }

    // One "name: value" line of "config.kvml" in the user folder.
    void writeSetting(const std::string& name, const std::string& value) const
    {
        std::ofstream(m_userDir / "config.kvml", std::ios::binary) << name << ": " << value << "\n";
    }

    // The "Log out" button, in the lower right above the console.
    void clickLogout()
    {
        const auto [width, height] = windowSize();
        m_x->moveTo(windowX() + width - 166 + 8 + 48, windowY() + height - 120 - 8 - 12);
        m_x->button(1, true);
        m_x->button(1, false);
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

}

#endif
