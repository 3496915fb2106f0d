#include "app/gl/privatewindowfixture.h"

#include "app/platform/x11/displayrate.h"

#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <string>

namespace {

using namespace windowtest;

TEST(DisplayRateChoice, MonitorUnderThePointElseTheNearest)
{
    const std::vector<Rect> sideBySide = { Rect(0, 0, 1920, 1080), Rect(1920, 0, 1280, 1024) };
    const std::vector<Rect> withAHole = { Rect(0, 0, 100, 100), Rect(301, 0, 100, 100), Rect(0, 0, -1, -1) };
    const struct
    {
        const char* what;
        std::vector<Rect> monitors;
        Point point;
        int chosen;
    } cases[] = {
        { "inside the first", sideBySide, Point(960, 540), 0 },
        { "inside the second", sideBySide, Point(2000, 10), 1 },
        { "on the shared edge's right side", sideBySide, Point(1920, 0), 1 },
        { "below the second only", sideBySide, Point(2500, 1050), 1 },
        { "left of everything", sideBySide, Point(-500, 200), 0 },
        { "nearer the right one", withAHole, Point(260, 50), 1 },
        { "nearer the left one", withAHole, Point(140, 50), 0 },
        { "equally near: the first", withAHole, Point(200, 50), 0 },
        { "no monitor", {}, Point(0, 0), -1 },
        { "only an empty area", { Rect(0, 0, -1, -1) }, Point(0, 0), -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayrate::chooseMonitor(c.monitors, c.point), c.chosen) << c.what;

    EXPECT_EQ(displayrate::modeRate(0, 1600, 1100), 0);
    EXPECT_EQ(displayrate::modeRate(88000000, 1600, 1100), 50);
    EXPECT_EQ(displayrate::modeRate(148500000, 2200, 1125), 60);
    EXPECT_EQ(displayrate::modeRate(1000, 0, 10), 0);
}

class DisplayRateTest : public PrivateWindowFixture<false>
{
};

TEST_F(DisplayRateTest, FollowsTheModeOfTheCrtcUnderTheWindow)
{
    // Xvfb's own mode has no dot clock: the rate stays the default.
    pump();
    EXPECT_EQ(g_window.getDisplayRefreshRate(), 60);

    Display* display = client();
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(resources->ncrtc, 0);
    ASSERT_GT(resources->noutput, 0);
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
    ASSERT_NE(crtc, nullptr);

    std::string name = "qen-50hz";
    XRRModeInfo mode{};
    mode.width = crtc->width;
    mode.height = crtc->height;
    mode.hTotal = 1600;
    mode.vTotal = 1100;
    mode.dotClock = 50ul * mode.hTotal * mode.vTotal;
    mode.name = name.data();
    mode.nameLength = static_cast<unsigned int>(name.size());
    const RRMode id = XRRCreateMode(display, root, &mode);
    XRRAddOutputMode(display, resources->outputs[0], id);
    const Status status = XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, id,
                                           crtc->rotation, crtc->outputs, crtc->noutput);
    XSync(display, False);
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
    ASSERT_EQ(status, 0) << "the server refused the mode";

    EXPECT_TRUE(pumpUntil([] { return g_window.getDisplayRefreshRate() == 50; }));
}

}
