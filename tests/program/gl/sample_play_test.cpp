#include "samplegametest.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifdef QEN_GAME_SERVER

namespace {

using namespace samplegame;

// Aria's step on the island's grass: its ground speed of 150 against her 220.
constexpr int StepMillis = 150 * 1000 / 220;

size_t countStartingWith(const std::vector<std::string>& events, const std::string& start)
{
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(start, 0) == 0; }));
}

// The numbers of every "sample: frames per second N, limit M" line.
std::vector<std::pair<int, int>> frameReports(const std::string& output)
{
    std::vector<std::pair<int, int>> found;
    const std::regex line("sample: frames per second ([0-9]+), limit ([0-9]+)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
        found.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    return found;
}

struct HeldCase
{
    const char* name;
    // The "game-features" line; the sample's own list when empty.
    const char* features;
    // Presses and releases 40 times a second, as a window system without
    // detectable repeats sends them; else one press held.
    bool repeatsAsPresses;
    // A server that never answers a step (--fault ignore-steps).
    bool unanswered{ false };
};

class SampleHeldKeyTest : public SampleGameTest, public ::testing::WithParamInterface<HeldCase>
{
protected:
    std::vector<std::string> serverOptions() const override
    {
        if (GetParam().unanswered)
            return { "--sample", "--events", "--fault", "ignore-steps" };
        return SampleGameTest::serverOptions();
    }
};

// A held arrow walks at the player's pace against a server that refuses a
// step during the last one: no request beyond the steps made but the last,
// and no more squares than the time allows.
TEST_P(SampleHeldKeyTest, WalksAtThePlayersSpeedWithoutFloodingTheServer)
{
    const HeldCase& c = GetParam();
    if (*c.features)
        writeSetting("game-features", c.features);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(enterAsAria());

    // South over the grass: ten free squares.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    m_x->key(XK_Down, true);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (c.repeatsAsPresses) {
            m_x->key(XK_Down, false);
            m_x->key(XK_Down, true);
        }
    }
    m_x->key(XK_Down, false);
    // The step kept at the release, and its answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * StepMillis + 300));
    clickLogout();
    ASSERT_TRUE(waitFor("sample: login window shows 'Logged out.'")) << m_program->output();
    m_x->sendDeleteWindow(m_window);
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();

    m_server->signal(SIGTERM);
    EXPECT_EQ(m_server->wait(), 0);
    const std::vector<std::string> seen = events(m_server->output());
    const size_t steps = countStartingWith(seen, "walk ");
    const size_t refused = countStartingWith(seen, "walk-blocked ");
    const size_t most = static_cast<size_t>(std::ceil(3000.0 / StepMillis)) + 1;
    EXPECT_LE(steps, most) << m_server->output();
    if (c.unanswered) {
        // Each step unanswered is given up after its wait: a request a step's time at most.
        EXPECT_EQ(steps, 0u);
        EXPECT_GE(refused, 1u) << m_server->output();
        EXPECT_LE(refused, most) << m_server->output();
    } else {
        EXPECT_LE(steps + refused, steps + 1) << m_server->output();
        // Held, it does walk on: more than the first step alone.
        EXPECT_GE(steps, 3u) << m_server->output();
    }
    // The client ends where the server put it.
    const std::string at = "sample: player at ";
    const std::string& out = m_program->output();
    const size_t lastAt = out.rfind(at);
    ASSERT_NE(lastAt, std::string::npos);
    EXPECT_EQ(out.substr(lastAt + at.size(), out.find('\n', lastAt) - lastAt - at.size()), "105 " + std::to_string(99 + steps) + " 7")
        << out;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SampleHeldKeyTest,
    ::testing::Values(HeldCase{ "RepeatsAsPresses", "", true }, HeldCase{ "HeldDown", "", false },
                      HeldCase{ "PreWalking", "24 45 63 78 79 122", true },
                      HeldCase{ "NeverAnswered", "", true, true },
                      HeldCase{ "NeverAnsweredPreWalking", "24 45 63 78 79 122", true, true }),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

struct FpsCase
{
    const char* name;
    // The "max-fps" line; none when empty.
    const char* line;
    int limit;
    // Logged for a line that is no limit.
    bool error;
};

class SampleFrameLimitTest : public SampleGameTest, public ::testing::WithParamInterface<FpsCase>
{
};

// The limit of the settings applies in the game; a line that is no number
// from 0 to 1000 logs one error line and the default of 60 stays.
TEST_P(SampleFrameLimitTest, TheGameDrawsNoFasterThanTheLimit)
{
    const FpsCase& c = GetParam();
    if (*c.line)
        writeSetting("max-fps", c.line);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(enterAsAria());
    // A second of the limit's counting in, then five of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const int reports = c.limit == 60 && !c.error ? 5 : 1;
    for (int i = 0; i < reports; ++i) {
        tap(XK_F5);
        ASSERT_TRUE(waitFor("sample: frames per second ", static_cast<size_t>(i + 1))) << m_program->output();
        if (i + 1 < reports)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    const auto frames = frameReports(m_program->output());
    ASSERT_EQ(frames.size(), static_cast<size_t>(reports));
    for (const auto& [fps, limit] : frames) {
        EXPECT_EQ(limit, c.limit);
        if (c.limit != 0) {
            EXPECT_LE(fps, c.limit + 5);
        }
    }
    EXPECT_EQ(m_program->count("sample: max-fps in config.kvml: "), c.error ? 1u : 0u) << m_program->output();
    if (c.error) {
        EXPECT_EQ(m_program->count(std::string("max-fps in config.kvml: '") + c.line +
                                   "' is no number from 0 to 1000; the limit stays 60"),
                  1u)
            << m_program->output();
    }
    m_x->sendDeleteWindow(m_window);
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();
}

INSTANTIATE_TEST_SUITE_P(Lines, SampleFrameLimitTest,
                         ::testing::Values(FpsCase{ "Default", "", 60, false }, FpsCase{ "Thirty", "30", 30, false },
                                           FpsCase{ "NoLimit", "0", 0, false }, FpsCase{ "Word", "fast", 60, true },
                                           FpsCase{ "PastTheMost", "1001", 60, true }, FpsCase{ "Negative", "-5", 60, true }),
                         [](const ::testing::TestParamInfo<FpsCase>& info) { return std::string(info.param.name); });

// Assets with the thing types but no sounds, as a folder made for another
// server holds them.
class SampleWithoutSoundsTest : public SampleGameTest
{
protected:
    void SetUp() override
    {
        SampleGameTest::SetUp();
        m_assets = m_userDir.parent_path() / (m_userDir.filename().string() + "-assets");
        fs::create_directories(m_assets / "things" / "772");
        for (const char* file : { "sample.dat", "sample.spr" })
            fs::copy_file(fs::path(QEN_SAMPLE_ASSETS_DIR) / "things" / "772" / file, m_assets / "things" / "772" / file);
    }
    void TearDown() override
    {
        SampleGameTest::TearDown();
        fs::remove_all(m_assets);
    }
    std::string assetsDir() const override { return m_assets.string(); }

    fs::path m_assets;
};

TEST_F(SampleWithoutSoundsTest, TwentyStepsLogNoErrorAndTheMissingSoundsAreNamedOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(enterAsAria());
    for (int y = 100; y <= 109; ++y)
        ASSERT_NO_FATAL_FAILURE(walk(XK_Down, "105 " + std::to_string(y) + " 7"));
    for (int y = 108; y >= 99; --y)
        ASSERT_NO_FATAL_FAILURE(walk(XK_Up, "105 " + std::to_string(y) + " 7"));
    m_x->sendDeleteWindow(m_window);
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();
    EXPECT_EQ(m_program->count("sample: sounds not found, so not played: chime step"), 1u) << m_program->output();
    EXPECT_EQ(m_program->count("sample: sound "), 0u) << m_program->output();
    const std::string log = readText(m_userDir / "quennith.log");
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

// The map panel of the 600 x 480 window, as screen.kvui places it.
struct Panel
{
    int width, height;
};
constexpr Panel MapPanel{ 434, 360 };

// The picture of the game: the fifteen by eleven squares drawn whole, in a
// rectangle of their shape inside the panel, the panel's own colour round it.
TEST_F(SampleGameTest, TheMapPanelShowsFifteenByElevenSquaresWhole)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(enterAsAria());
    const PixelImagePtr shot = screenshot(1);
    ASSERT_TRUE(shot);
    ASSERT_GE(shot->size.width, MapPanel.width);
    ASSERT_GE(shot->size.height, MapPanel.height);
    const auto pixel = [&](int x, int y) {
        const size_t at = (static_cast<size_t>(y) * shot->size.width + x) * shot->channels;
        return std::array<int, 3>{ shot->pixels[at], shot->pixels[at + 1], shot->pixels[at + 2] };
    };
    // The screen's background, #101218.
    const auto isPanel = [&](int x, int y) {
        const auto p = pixel(x, y);
        return std::abs(p[0] - 0x10) <= 1 && std::abs(p[1] - 0x12) <= 1 && std::abs(p[2] - 0x18) <= 1;
    };
    int left = MapPanel.width, top = MapPanel.height, right = -1, bottom = -1;
    for (int y = 0; y < MapPanel.height; ++y) {
        for (int x = 0; x < MapPanel.width; ++x) {
            if (isPanel(x, y))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, left);
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    // The drawn squares in the shape of 15 by 11 (within the one-pixel outline on each side).
    EXPECT_LE(std::abs(width * 11 - height * 15), 3 * 15) << width << " x " << height;
    // As large as the panel allows: its whole width.
    EXPECT_GE(width, MapPanel.width - 4) << width;
    // Whole inside the panel: the panel's colour along the top and the bottom.
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, MapPanel.height - 1);
    for (int x = left; x <= right; ++x) {
        EXPECT_TRUE(isPanel(x, top - 1) && isPanel(x, bottom + 1)) << "column " << x;
        if (!isPanel(x, top - 1) || !isPanel(x, bottom + 1))
            break;
    }
    m_x->sendDeleteWindow(m_window);
    EXPECT_EQ(m_program->wait(), 0) << m_program->output();
}

}

#endif
