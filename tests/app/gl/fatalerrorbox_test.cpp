#include "app/gl/windowfixture.h"

#include "app/core/logger.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

using namespace windowtest;

namespace {

using namespace std::chrono_literals;

class FatalErrorBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lockInputDevices());
        unsetenv("QEN_HEADLESS");
        ASSERT_NE(driver.display(), nullptr);
    }
    void TearDown() override { setenv("QEN_HEADLESS", "1", 1); }

    // Shows the box on a thread of its own, as a fatal line from the
    // processing thread would, and waits for it to appear.
    Window showBox(std::future<void>& shown)
    {
        shown = std::async(std::launch::async, [] { g_window.displayFatalError("Unable to load the data: no such file"); });
        Window box = 0;
        const bool found = waitFor([&] { return box != 0; }, [&] { box = driver.findWindow("FATAL ERROR"); });
        return found ? box : 0;
    }

    XTestDriver driver;
};

TEST_F(FatalErrorBoxTest, ReturnKeyDismissesTheBox)
{
    std::future<void> shown;
    const Window box = showBox(shown);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(shown.wait_for(100ms), std::future_status::timeout) << "the box must wait for the user";

    // The box takes the focus itself once it is on screen.
    ASSERT_TRUE(waitFor(
        [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(driver.display(), &focus, &revert);
            return focus == box;
        },
        [] {}));
    driver.tap(XK_Return);
    EXPECT_EQ(shown.wait_for(5s), std::future_status::ready);
    XSync(driver.display(), False);
    EXPECT_EQ(driver.findWindow("FATAL ERROR"), 0u);
}

TEST_F(FatalErrorBoxTest, CloseButtonDismissesTheBox)
{
    std::future<void> shown;
    const Window box = showBox(shown);
    ASSERT_NE(box, 0u);
    driver.sendDeleteWindow(box);
    EXPECT_EQ(shown.wait_for(5s), std::future_status::ready);
}

// A fatal line once the window exists shows the box before the process
// ends; closing the box lets it end. The dying process dismisses its own box
// from a second thread and says so on stderr.
TEST_F(FatalErrorBoxTest, FatalLineShowsTheBoxBeforeExiting)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto dieWithTheBox = [] {
        // The lock stays with the parent, which outlives this process.
        close(inputDevicesLock());
        g_window.init();
        std::thread([] {
            XTestDriver own;
            Window box = 0;
            // A loaded machine may take long to show it; a box never seen
            // ends the process rather than leaving it waiting for a user.
            if (!waitFor([&] { return box != 0; }, [&] { box = own.findWindow("FATAL ERROR"); }, 120s)) {
                std::fputs("the box never showed\n", stderr);
                std::_Exit(3);
            }
            std::fputs("closing the box\n", stderr);
            // A close that reaches the box before it listens is lost, so it
            // is asked again until the process ends; a box gone meanwhile
            // answers BadWindow, which must not end the process.
            for (int tries = 0; tries < 240; ++tries) {
                {
                    IgnoredXErrors ignored(own.display());
                    own.sendDeleteWindow(box);
                }
                std::this_thread::sleep_for(500ms);
            }
            std::fputs("the box never closed\n", stderr);
            std::_Exit(4);
        }).detach();
        g_logger.fatal("The data files are missing");
    };
    EXPECT_EXIT(dieWithTheBox(), testing::ExitedWithCode(255),
                "FATAL ERROR: The data files are missing.*closing the box");
}

TEST_F(FatalErrorBoxTest, HeadlessRunsShowNothing)
{
    setenv("QEN_HEADLESS", "1", 1);
    auto shown = std::async(std::launch::async, [] { g_window.displayFatalError("nobody sees this"); });
    EXPECT_EQ(shown.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(driver.findWindow("FATAL ERROR"), 0u);
}

}
