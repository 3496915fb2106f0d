#include "program/childprocess.h"
#include "program/echopeer.h"

#include "app/platform/pixelimageloader.h"

#include <gtest/gtest.h>

// After gtest: the X11 headers define macros such as None.
#include "app/gl/xtestdriver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string SampleDir = QEN_TEST_DATA_DIR "/../../sample";

// Window coordinates of the main window's parts, as main.kvui places them
// in the 600x480 window.
struct Box
{
    int x, y, width, height;
    int centerX() const { return x + width / 2; }
    int centerY() const { return y + height / 2; }
};
// Sanitizer builds: the leak check's tracer has crashed at the exit of this
// many-threaded run; leaks are the other program tests' concern.
const char* const LeakCheckOff = "ASAN_OPTIONS=detect_leaks=0";
const Box PressButton{ 20, 52, 96, 24 };
const Box NameField{ 90, 86, 192, 22 };
const Box PasswordField{ 90, 114, 192, 22 };
const Box NotesEdit{ 20, 144, 262, 76 };
const Box Sparks{ 20, 342, 262, 96 };
const Box MessageField{ 308, 322, 156, 22 };
const Box SendButton{ 472, 322, 96, 24 };
const Box FirstRow{ 26, 247, 250, 18 };
const Box PeerLine{ 308, 298, 262, 18 }; // names the peer's port, which differs per run

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One private display, so that the pointer and the keys reach only this
// client and no other test's window sits under them.
class SampleInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server = std::make_unique<ChildProcess>(
            "/bin/sh", ChildProcess::Options{ { "-c", "exec /usr/bin/Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null" },
                                              "/", {}, {} });
        ASSERT_TRUE(m_server->started());
        ASSERT_TRUE(m_server->waitForOutput("\n")) << m_server->output();
        m_display = ":" + m_server->output().substr(0, m_server->output().find('\n'));

        std::string pattern = (fs::temp_directory_path() / "qen-sample-ui-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_userDir = pattern;
    }

    void TearDown() override
    {
        m_program.reset();
        if (m_server) {
            m_server->signal(SIGTERM);
            m_server->wait();
        }
        if (!m_userDir.empty())
            fs::remove_all(m_userDir);
    }

    void start(const std::string& workDir = SampleDir)
    {
        m_program = std::make_unique<ChildProcess>(
            QEN_PROGRAM, ChildProcess::Options{ { "--no-update", "--user-dir=" + m_userDir.string() }, workDir,
                                                { "QEN_HEADLESS=1", "DISPLAY=" + m_display, LeakCheckOff }, { "QEN_SCREENSHOT" } });
        ASSERT_TRUE(m_program->started());
        ASSERT_TRUE(m_program->waitForOutput("sample: running until the window is closed")) << m_program->output();
        m_window = xdotool({ "search", "--sync", "--onlyvisible", "--class", "." });
        m_window = m_window.substr(0, m_window.find('\n'));
        ASSERT_FALSE(m_window.empty());
    }

    std::string xdotool(std::vector<std::string> args)
    {
        ChildProcess tool("/usr/bin/xdotool", { std::move(args), "/", { "DISPLAY=" + m_display }, {} });
        EXPECT_EQ(tool.wait(), 0) << tool.output();
        return tool.output();
    }
    void moveTo(int x, int y) { xdotool({ "mousemove", "--window", m_window, std::to_string(x), std::to_string(y) }); }
    void click(int x, int y)
    {
        moveTo(x, y);
        xdotool({ "click", "1" });
    }
    void key(const std::string& keys)
    {
        // No delay: a key the window finds held for 30 ms repeats.
        std::vector<std::string> args{ "key", "--delay", "0" };
        for (size_t from = 0; from < keys.size();) {
            const size_t space = std::min(keys.find(' ', from), keys.size());
            args.push_back(keys.substr(from, space - from));
            from = space + 1;
        }
        xdotool(std::move(args));
    }
    void type(const std::string& text)
    {
        for (const char c : text)
            key(c == ' ' ? "space" : std::string(1, c));
    }

    // What a window manager sends when the user clicks the close button.
    // The driver opens our own display; the tests after this one keep theirs.
    void closeWindow()
    {
        const char* previous = std::getenv("DISPLAY");
        const std::string kept = previous ? previous : "";
        ::setenv("DISPLAY", m_display.c_str(), 1);
        {
            XTestDriver x;
            EXPECT_TRUE(x.display());
            if (x.display())
                x.sendDeleteWindow(static_cast<Window>(std::stoul(m_window)));
        }
        if (previous)
            ::setenv("DISPLAY", kept.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }

    // Returns once the client has handled every key and click sent so far:
    // its answer to F5 comes after them.
    void settle() { ASSERT_NO_FATAL_FAILURE(report()); }

    // Waits for the nth occurrence of a line part in the output.
    bool waitFor(const std::string& text, size_t occurrence = 1)
    {
        const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(20));
        while (m_program->count(text) < occurrence) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_program->waitForOutput(text, std::chrono::milliseconds(100));
            if (m_program->count(text) < occurrence)
                m_program->waitForOutput("\x01never", std::chrono::milliseconds(50));
        }
        return true;
    }

    // Presses the screenshot key and gives the decoded picture once written.
    PixelImagePtr screenshot()
    {
        ++m_shots;
        const std::string name = "sample-screenshot-" + std::to_string(m_shots) + ".png";
        key("F12");
        EXPECT_TRUE(waitFor("sample: screenshot " + name)) << m_program->output();
        const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(10));
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto image = PixelImageLoader::decodePng(readFile(m_userDir / name)))
                return image;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no screenshot " << name;
        return nullptr;
    }

    // A failing screenshot outlives the user folder, to be set beside the kept one.
    void keepShot(int shot, const std::string& expected)
    {
        const fs::path kept = fs::temp_directory_path() /
                              (expected + "-failed-" + std::to_string(::getpid()) + "-" + std::to_string(shot) + ".png");
        std::error_code error;
        fs::copy_file(m_userDir / ("sample-screenshot-" + std::to_string(shot) + ".png"), kept,
                      fs::copy_options::overwrite_existing, error);
        ADD_FAILURE() << "screenshot kept as " << kept << " (expected " << QEN_TEST_DATA_DIR "/program/" << expected
                      << ".png)";
    }

    // The rectangle of the last report line "<what> rect x y w h".
    Box reported(const std::string& what)
    {
        const std::regex line(what + " rect (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)");
        Box box{ -1, -1, -1, -1 };
        const std::string& out = m_program->output();
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
            box = { std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]) };
        return box;
    }

    void report()
    {
        const size_t before = m_program->count("sample: connection panel shows");
        key("F5");
        ASSERT_TRUE(waitFor("sample: connection panel shows", before + 1)) << m_program->output();
    }

    std::string m_display;
    fs::path m_userDir;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_program;
    std::string m_window;
    int m_shots{ 0 };
};

// Pixels of a box that differ from the other picture by more than one step.
size_t differingIn(const PixelImage& a, const PixelImage& b, const Box& box)
{
    size_t differing = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            for (int c = 0; c < a.channels; ++c) {
                const size_t at = (static_cast<size_t>(y) * a.size.width + x) * a.channels + c;
                if (std::abs(a.pixels[at] - b.pixels[at]) > 1) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

bool inside(const Box& box, int x, int y)
{
    return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
}

}

TEST_F(SampleInterfaceTest, MouseKeysTextSpansPageAndConnectionWorkTogether)
{
    EchoPeer peer;
    ASSERT_NE(peer.port(), 0);
    {
        std::ofstream settings(m_userDir / "config.kvml");
        settings << "connection-host: 127.0.0.1\nconnection-port: " << peer.port() << "\n";
    }
    ASSERT_NO_FATAL_FAILURE(start());

    // The window as it starts, against the kept picture; the sparks move and
    // a caret may blink in the fields.
    moveTo(598, 478);
    const auto first = screenshot();
    ASSERT_TRUE(first);
    {
        const auto want = PixelImageLoader::decodePng(readFile(QEN_TEST_DATA_DIR "/program/sample_main.png"));
        ASSERT_TRUE(want);
        ASSERT_EQ(first->size, want->size);
        ASSERT_EQ(first->channels, want->channels);
        const std::vector<Box> masks{ Sparks, NameField, PasswordField, NotesEdit, MessageField, PeerLine };
        size_t differing = 0;
        for (int y = 0; y < first->size.height; ++y) {
            for (int x = 0; x < first->size.width; ++x) {
                bool masked = false;
                for (const Box& mask : masks)
                    masked = masked || inside(mask, x, y);
                differing += !masked && differingIn(*first, *want, { x, y, 1, 1 }) != 0;
            }
        }
        EXPECT_EQ(differing, 0u);
        if (differing != 0)
            keepShot(1, "sample_main");
    }

    // Hover, then pressed: the button's pixels change each time.
    moveTo(PressButton.centerX(), PressButton.centerY());
    ASSERT_TRUE(waitFor("sample: button hovered true")) << m_program->output();
    const auto hovered = screenshot();
    ASSERT_TRUE(hovered);
    EXPECT_GT(differingIn(*first, *hovered, PressButton), static_cast<size_t>(PressButton.width * PressButton.height / 2));
    xdotool({ "mousedown", "1" });
    // The pressed style reaches the screen within a few frames; a sanitizer
    // build takes longer than the first screenshot.
    const size_t half = static_cast<size_t>(PressButton.width * PressButton.height / 2);
    PixelImagePtr pressed;
    const auto pressedBy = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(10));
    do {
        pressed = screenshot();
        ASSERT_TRUE(pressed);
    } while (differingIn(*hovered, *pressed, PressButton) <= half && std::chrono::steady_clock::now() < pressedBy);
    EXPECT_GT(differingIn(*hovered, *pressed, PressButton), half);
    xdotool({ "mouseup", "1" });
    ASSERT_TRUE(waitFor("sample: button pressed 1")) << m_program->output();

    // Typing, selecting with Shift and with the mouse, copy and paste.
    click(NameField.centerX(), NameField.centerY());
    type("Ada");
    xdotool({ "keydown", "Shift_L" });
    key("Left");
    key("Left");
    key("Left");
    xdotool({ "keyup", "Shift_L" });
    settle();
    key("ctrl+c");
    click(NotesEdit.centerX(), NotesEdit.centerY());
    type("Hi ");
    // Each key once the one before is in: a key still held when the window
    // next looks repeats.
    settle();
    key("ctrl+v");
    settle();
    key("Return");
    settle();
    click(PasswordField.centerX(), PasswordField.centerY());
    type("secret");
    // The mouse selects the whole name from its left edge to its right.
    moveTo(NameField.x + 2, NameField.centerY());
    xdotool({ "mousedown", "1" });
    moveTo(NameField.x + 60, NameField.centerY());
    moveTo(NameField.x + NameField.width - 4, NameField.centerY());
    xdotool({ "mouseup", "1" });
    settle();
    key("ctrl+c");
    click(NotesEdit.centerX(), NotesEdit.y + NotesEdit.height - 6);
    settle();
    key("ctrl+End");
    settle();
    key("ctrl+v");
    settle();
    ASSERT_NO_FATAL_FAILURE(report());
    const std::string& out = m_program->output();
    EXPECT_NE(out.find("sample: name field reads 'Ada'"), std::string::npos) << out;
    EXPECT_NE(out.find("sample: notes read 'Hi Ada\\nAda'"), std::string::npos) << out;
    EXPECT_NE(out.find("sample: password field holds 6 characters"), std::string::npos) << out;
    EXPECT_EQ(out.find("shown as 'secret'"), std::string::npos) << out;

    // A click on the first row's coloured word raises its span's event. The
    // word's upper half: its hit area sits a few pixels above the glyphs.
    click(FirstRow.x + 26, FirstRow.y + 5);
    EXPECT_TRUE(waitFor("sample: clicked span 'Red'")) << m_program->output();

    // The HTML flex row: 270 wide, two gaps of 6, grown 1:2:1, 40 high. The
    // table's own width from its CSS.
    const Box row = reported("html #flexRow");
    const Box a = reported("html #flexA");
    const Box b = reported("html #flexB");
    const Box c = reported("html #flexC");
    EXPECT_EQ(row.width, 270);
    EXPECT_EQ(row.height, 40);
    EXPECT_NEAR(a.width, 64.5, 0.5);
    EXPECT_EQ(b.width, 129);
    EXPECT_NEAR(c.width, 64.5, 0.5);
    EXPECT_EQ(a.x, row.x);
    EXPECT_NEAR(b.x, a.x + a.width + 6, 1);
    EXPECT_NEAR(c.x + c.width, row.x + row.width, 1);
    for (const Box& cell : { a, b, c })
        EXPECT_EQ(cell.height, 40);
    EXPECT_EQ(reported("html #infoTable").width, 270);
    EXPECT_EQ(reported("html #infoTable").height, 40);
    EXPECT_EQ(reported("html #keyCell").width, 90);
    EXPECT_EQ(reported("html #keyCell").height, 20);
    // The cell without a width takes what the table has left.
    EXPECT_EQ(reported("html #valueCell").width, 180);
    // The badge sits 6 px inside the page's padding box (its reported inner
    // box grown by its 6 px padding), plus the badge's own 2 px margin.
    const Box page = reported("html #page");
    const Box badge = reported("html #badge");
    const int paddingBoxTop = page.y - 6;
    const int paddingBoxRight = page.x + page.width + 6;
    EXPECT_EQ(badge.width, 40);
    EXPECT_EQ(badge.height, 18);
    EXPECT_EQ(badge.y, paddingBoxTop + 6 + 2);
    EXPECT_EQ(badge.x + badge.width, paddingBoxRight - 6 - 2);

    // The echo's answer, then an error once the peer is gone.
    click(SendButton.centerX(), SendButton.centerY());
    ASSERT_TRUE(waitFor("sample: answer 'hello'")) << m_program->output();
    ASSERT_NO_FATAL_FAILURE(report());
    EXPECT_NE(m_program->output().find("sample: connection panel shows 'Answer: hello'"), std::string::npos);
    EXPECT_EQ(peer.framesEchoed(), 1);
    peer.stop();
    click(SendButton.centerX(), SendButton.centerY());
    ASSERT_TRUE(waitFor("sample: connection error '")) << m_program->output();
    ASSERT_NO_FATAL_FAILURE(report());
    EXPECT_NE(m_program->output().find("sample: connection panel shows 'Error: "), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(closeWindow());
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();
    const std::string log = readFile(m_userDir / "quennith.log");
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

// Each file of a copy of the sample broken in turn: the client logs what is
// wrong, shows the rest, answers keys and leaves with 0 when the window is
// closed, and the user's settings file stays as it was.
TEST_F(SampleInterfaceTest, ABrokenFileIsLoggedAndTheRestKeepsRunning)
{
    struct Case
    {
        const char* name;
        const char* file;   // under modules/sample_main/, rewritten or removed
        std::string from, to; // the text replaced; with none, the file is removed
        const char* port;
        const char* logged;
    };
    const std::vector<Case> cases{
        { "bad style line", "main.kvui", "  size: 96 24\n", "  size: ninety six\n", "7171",
          "failed to cast node value 'ninety six' to type" },
        { "unclosed tags", "page.html", "</div>\n<table", "\n<table", "7171", "sample: loaded module sample_main" },
        { "missing image", "picture.png", "", "", "7171", "Unable to load texture '/modules/sample_main/picture.png'" },
        { "bad port", nullptr, "", "", "99999", "sample: connection-port '99999' is not a port from 1 to 65535, using 7171" },
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(broken.name);
        const fs::path copy = m_userDir / "sample";
        fs::remove_all(copy);
        fs::copy(SampleDir, copy, fs::copy_options::recursive);
        const fs::path module = copy / "modules" / "sample_main";
        if (broken.file && broken.from.empty()) {
            fs::remove(module / broken.file);
        } else if (broken.file) {
            std::string text = readFile(module / broken.file);
            const size_t at = text.find(broken.from);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, broken.from.size(), broken.to);
            std::ofstream(module / broken.file, std::ios::binary) << text;
        }
        // The lock as scripts/sample-lock.sh writes it, so the modules load.
        ChildProcess lock("/bin/sh", { { "-c", "find . -type f ! -path ./modules.lock | sed 's|^\\./||' | LC_ALL=C sort | "
                                               "xargs sha256sum > modules.lock" },
                                       copy.string(), {}, {} });
        ASSERT_EQ(lock.wait(), 0) << lock.output();

        const std::string settings = std::string("connection-host: 127.0.0.1\nconnection-port: ") + broken.port + "\n";
        std::ofstream(m_userDir / "config.kvml", std::ios::binary) << settings;
        fs::remove(m_userDir / "quennith.log");

        ASSERT_NO_FATAL_FAILURE(start(copy.string()));
        EXPECT_NE(m_program->output().find(broken.logged), std::string::npos) << m_program->output();
        ASSERT_NO_FATAL_FAILURE(report());
        EXPECT_NE(m_program->output().find("sample: name field reads ''"), std::string::npos) << m_program->output();
        EXPECT_NE(m_program->output().find("sample: html #flexB rect"), std::string::npos) << m_program->output();
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        EXPECT_EQ(m_program->wait(), 0) << m_program->output();
        EXPECT_EQ(readFile(m_userDir / "config.kvml"), settings);
        m_program.reset();
    }
}
