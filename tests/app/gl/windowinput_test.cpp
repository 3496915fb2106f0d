#include "app/gl/windowfixture.h"

#include <X11/XKBlib.h>

#include <string>
#include <vector>

using namespace windowtest;

namespace {

struct KeyStep
{
    Fw::InputEventType type;
    Fw::Key key;
};

std::vector<KeyStep> stepsOf(const std::vector<InputEvent>& events)
{
    std::vector<KeyStep> steps;
    for (const auto& e : keyEvents(events))
        steps.push_back({ e.type, e.keyCode });
    return steps;
}

bool operator==(const KeyStep& a, const KeyStep& b) { return a.type == b.type && a.key == b.key; }

void PrintTo(const KeyStep& step, std::ostream* os) { *os << "{type " << int(step.type) << ", key " << int(step.key) << "}"; }

class WindowInputTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        ASSERT_NO_FATAL_FAILURE(showAndFocus());
        s_driver->setNumLock(false);
        settle();
        recorder().clear();
    }

    void TearDown() override
    {
        settle();
        recorder().clear();
    }

    void press(KeySym keysym) { s_driver->key(keysym, true); }
    void release(KeySym keysym) { s_driver->key(keysym, false); }
    void tapAndSettle(KeySym keysym)
    {
        s_driver->tap(keysym);
        settle();
    }
};

TEST_F(WindowInputTest, HeldKeyRepeatsAtItsOwnDelay)
{
    struct Case
    {
        uint8_t delay;
        int holdMillis;
        std::vector<int> pressTicks;
    };
    const Case cases[] = {
        { 30, 100, { 0, 30, 60, 90 } },
        { 50, 100, { 0, 50, 100 } },
    };
    // Let the server repeat the key quickly too: its repeats must add no key
    // events, only text.
    XkbSetAutoRepeatRate(s_driver->display(), XkbUseCoreKbd, 10, 5);
    XAutoRepeatOn(s_driver->display());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << int(c.delay));
        g_window.setKeyDelay(Fw::KeyA, c.delay);
        recorder().clear();
        press(XK_a);
        ASSERT_TRUE(pumpUntil([] { return !recorder().events.empty(); }));
        for (int held = 0; held < c.holdMillis; held += 2) {
            step(2);
            usleep(2000);
        }
        release(XK_a);
        settle();

        const auto keys = keyEvents(recorder().events);
        ASSERT_EQ(keys.size(), c.pressTicks.size() + 2);
        EXPECT_EQ(keys.front().type, Fw::InputKeyDown);
        EXPECT_EQ(keys.back().type, Fw::InputKeyUp);
        for (size_t i = 0; i < c.pressTicks.size(); ++i) {
            EXPECT_EQ(keys[i + 1].type, Fw::InputKeyPress);
            EXPECT_EQ(keys[i + 1].keyCode, Fw::KeyA);
            EXPECT_EQ(keys[i + 1].autoRepeatTicks, c.pressTicks[i]);
        }
        const std::string text = typedText(recorder().events);
        EXPECT_GT(text.size(), 1u) << "the server did not repeat the key";
        EXPECT_EQ(text.find_first_not_of('a'), std::string::npos);
    }
    g_window.setKeyDelay(Fw::KeyA, PlatformWindow::DefaultKeyRepeatDelay);
    XkbSetAutoRepeatRate(s_driver->display(), XkbUseCoreKbd, 660, 40);
    XSync(s_driver->display(), False);
}

TEST_F(WindowInputTest, AKeyReleasedDuringASlowFrameDoesNotRepeat)
{
    press(XK_a);
    ASSERT_TRUE(pumpUntil([] { return !recorder().events.empty(); }));
    // The release waits unread while the frame takes longer than the delay.
    release(XK_a);
    step(PlatformWindow::DefaultKeyRepeatDelay + 10);
    settle();
    EXPECT_EQ(stepsOf(recorder().events), (std::vector<KeyStep>{ { Fw::InputKeyDown, Fw::KeyA },
                                                                  { Fw::InputKeyPress, Fw::KeyA },
                                                                  { Fw::InputKeyUp, Fw::KeyA } }));
}

TEST_F(WindowInputTest, KeypadKeysFollowNumLock)
{
    // NumLock off: the keypad's own keys; on: only the digit as text.
    s_driver->setNumLock(false);
    settle();
    recorder().clear();
    tapAndSettle(XK_KP_Up);
    EXPECT_EQ(stepsOf(recorder().events), (std::vector<KeyStep>{ { Fw::InputKeyDown, Fw::KeyNumpad8 },
                                                                  { Fw::InputKeyPress, Fw::KeyNumpad8 },
                                                                  { Fw::InputKeyUp, Fw::KeyNumpad8 } }));
    EXPECT_EQ(typedText(recorder().events), "");

    s_driver->setNumLock(true);
    settle();
    recorder().clear();
    s_driver->keycodeEvent(s_driver->keycode(XK_KP_Up), true);
    s_driver->keycodeEvent(s_driver->keycode(XK_KP_Up), false);
    settle();
    EXPECT_TRUE(keyEvents(recorder().events).empty());
    EXPECT_EQ(typedText(recorder().events), "8");

    // The dedicated arrow key is an arrow whatever NumLock says.
    recorder().clear();
    tapAndSettle(XK_Up);
    EXPECT_EQ(stepsOf(recorder().events),
              (std::vector<KeyStep>{
                  { Fw::InputKeyDown, Fw::KeyUp }, { Fw::InputKeyPress, Fw::KeyUp }, { Fw::InputKeyUp, Fw::KeyUp } }));
    s_driver->setNumLock(false);
}

TEST_F(WindowInputTest, ReleasingNumLockReleasesHeldKeypadKeys)
{
    const KeyCode keypad4 = s_driver->keycode(XK_KP_Left);
    s_driver->keycodeEvent(keypad4, true);
    press(XK_Num_Lock);
    release(XK_Num_Lock);
    settle();
    EXPECT_EQ(stepsOf(recorder().events), (std::vector<KeyStep>{ { Fw::InputKeyDown, Fw::KeyNumpad4 },
                                                                  { Fw::InputKeyPress, Fw::KeyNumpad4 },
                                                                  { Fw::InputKeyDown, Fw::KeyNumLock },
                                                                  { Fw::InputKeyPress, Fw::KeyNumLock },
                                                                  { Fw::InputKeyUp, Fw::KeyNumpad4 },
                                                                  { Fw::InputKeyUp, Fw::KeyNumLock } }));
    EXPECT_FALSE(g_window.isKeyPressed(Fw::KeyNumpad4));

    // With NumLock now on, the physical release is a keypad digit: nothing.
    recorder().clear();
    s_driver->keycodeEvent(keypad4, false);
    settle();
    EXPECT_TRUE(keyEvents(recorder().events).empty());
    s_driver->setNumLock(false);
}

TEST_F(WindowInputTest, ModifierKeysOnlySetModifiers)
{
    struct Case
    {
        std::vector<KeySym> modifiers;
        int expected;
        std::string text;
    };
    const Case cases[] = {
        { { XK_Control_L }, Fw::KeyboardCtrlModifier | Fw::KeyboardPrimaryModifier, "" },
        { { XK_Shift_L }, Fw::KeyboardShiftModifier, "A" },
        { { XK_Alt_L }, Fw::KeyboardAltModifier, "" },
        { { XK_Super_L }, Fw::KeyboardMetaModifier, "a" },
        { { XK_Control_R, XK_Shift_R }, 21, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "modifiers " << c.expected);
        recorder().clear();
        for (KeySym modifier : c.modifiers)
            press(modifier);
        settle();
        EXPECT_TRUE(keyEvents(recorder().events).empty());
        EXPECT_EQ(g_window.getKeyboardModifiers(), c.expected);
        // A key down reaches the listeners whatever the modifiers.
        EXPECT_EQ(recorder().heard.size(), c.modifiers.size());

        recorder().clear();
        tapAndSettle(XK_a);
        const auto keys = keyEvents(recorder().events);
        ASSERT_EQ(keys.size(), 3u);
        for (const auto& key : keys) {
            EXPECT_EQ(key.keyCode, Fw::KeyA);
            EXPECT_EQ(key.keyboardModifiers, c.expected);
        }
        EXPECT_EQ(typedText(recorder().events), c.text);

        for (KeySym modifier : c.modifiers)
            release(modifier);
        settle();
        EXPECT_EQ(g_window.getKeyboardModifiers(), Fw::KeyboardNoModifier);
    }
}

TEST_F(WindowInputTest, AltF4AsksToCloseAndF4AloneIsAKey)
{
    press(XK_Alt_L);
    tapAndSettle(XK_F4);
    release(XK_Alt_L);
    settle();
    EXPECT_EQ(recorder().closes, 1);
    EXPECT_TRUE(keyEvents(recorder().events).empty());

    recorder().clear();
    tapAndSettle(XK_F4);
    EXPECT_EQ(recorder().closes, 0);
    EXPECT_EQ(stepsOf(recorder().events),
              (std::vector<KeyStep>{
                  { Fw::InputKeyDown, Fw::KeyF4 }, { Fw::InputKeyPress, Fw::KeyF4 }, { Fw::InputKeyUp, Fw::KeyF4 } }));
}

TEST_F(WindowInputTest, ListenersHearMouseEventsOnlyWithModifiers)
{
    moveTo({ 40, 50 });
    settle();
    EXPECT_EQ(recorder().events.size(), 1u);
    EXPECT_TRUE(recorder().heard.empty());

    press(XK_Shift_L);
    settle();
    recorder().clear();
    moveTo({ 41, 50 });
    settle();
    release(XK_Shift_L);
    settle();
    ASSERT_EQ(recorder().heard.size(), 2u);  // the move, then Shift's own release
    EXPECT_EQ(recorder().heard[0].type, Fw::InputMouseMove);
    EXPECT_EQ(recorder().heard[0].keyboardModifiers, Fw::KeyboardShiftModifier);

    recorder().clear();
    tapAndSettle(XK_b);
    EXPECT_EQ(recorder().heard.size(), 2u);  // key down and key up
}

TEST_F(WindowInputTest, TextEventsCarryTheTypedCharacterInUtf8)
{
    // A spare key code typing e acute shows the text path end to end.
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(s_driver->display(), &minCode, &maxCode);
    KeyCode spare = 0;
    for (int code = maxCode; code >= minCode && !spare; --code)
        if (XkbKeycodeToKeysym(s_driver->display(), static_cast<KeyCode>(code), 0, 0) == NoSymbol)
            spare = static_cast<KeyCode>(code);
    ASSERT_NE(spare, 0);

    struct Case
    {
        KeySym keysym;
        std::string text;
        Fw::Key key;
    };
    const Case cases[] = {
        { XK_a, "a", Fw::KeyA },
        { XK_eacute, "\xC3\xA9", Fw::KeyUnknown },
        { XK_Tab, "", Fw::KeyTab },
        { XK_KP_Multiply, "*", Fw::KeyUnknown },
        { XK_F13, "", Fw::KeyUnknown },
        { NoSymbol, "", Fw::KeyUnknown },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keysym " << c.keysym);
        KeySym mapped[] = { c.keysym, c.keysym };
        XChangeKeyboardMapping(s_driver->display(), spare, 2, mapped, 1);
        XSync(s_driver->display(), False);
        settle();
        recorder().clear();
        s_driver->keycodeEvent(spare, true);
        s_driver->keycodeEvent(spare, false);
        settle();
        EXPECT_EQ(typedText(recorder().events), c.text);
        const auto keys = keyEvents(recorder().events);
        if (c.key == Fw::KeyUnknown) {
            EXPECT_TRUE(keys.empty());
        } else {
            ASSERT_EQ(keys.size(), 3u);
            EXPECT_EQ(keys[0].keyCode, c.key);
        }
    }
    KeySym none[] = { NoSymbol, NoSymbol };
    XChangeKeyboardMapping(s_driver->display(), spare, 2, none, 1);
    XSync(s_driver->display(), False);
}

TEST_F(WindowInputTest, MouseButtonsStayHeldUntilTheProcessingSideSawTheRelease)
{
    struct Case
    {
        unsigned int xButton;
        Fw::MouseButton button;
    };
    const Case cases[] = {
        { 1, Fw::MouseLeftButton }, { 2, Fw::MouseMidButton },  { 3, Fw::MouseRightButton },
        { 8, Fw::MouseXButton1 },   { 9, Fw::MouseXButton2 },
    };
    moveTo({ 100, 100 });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.xButton);
        settle();
        recorder().clear();
        s_driver->button(c.xButton, true);
        settle();
        ASSERT_EQ(recorder().events.size(), 1u);
        EXPECT_EQ(recorder().events[0].type, Fw::InputMousePress);
        EXPECT_EQ(recorder().events[0].mouseButton, c.button);
        EXPECT_EQ(recorder().events[0].mousePos, Point(100, 100));
        EXPECT_TRUE(g_window.isMouseButtonPressed(c.button));
        EXPECT_TRUE(g_window.isMouseButtonPressed(Fw::MouseNoButton));

        s_driver->button(c.xButton, false);
        settle();
        ASSERT_EQ(recorder().events.size(), 2u);
        EXPECT_EQ(recorder().events[1].type, Fw::InputMouseRelease);
        EXPECT_EQ(recorder().events[1].mouseButton, c.button);
        EXPECT_TRUE(g_window.isMouseButtonPressed(c.button));
        g_dispatcher.poll();
        EXPECT_FALSE(g_window.isMouseButtonPressed(c.button));
        EXPECT_FALSE(g_window.isMouseButtonPressed(Fw::MouseNoButton));
    }
}

TEST_F(WindowInputTest, WheelStepsAreSingleEvents)
{
    moveTo({ 120, 80 });
    settle();
    recorder().clear();
    for (unsigned int button : { 4u, 5u }) {
        s_driver->button(button, true);
        s_driver->button(button, false);
    }
    settle();
    ASSERT_EQ(recorder().events.size(), 2u);
    for (const auto& e : recorder().events) {
        EXPECT_EQ(e.type, Fw::InputMouseWheel);
        EXPECT_EQ(e.mouseButton, Fw::MouseMidButton);
        EXPECT_EQ(e.mousePos, Point(120, 80));
    }
    EXPECT_EQ(recorder().events[0].wheelDirection, Fw::MouseWheelUp);
    EXPECT_EQ(recorder().events[1].wheelDirection, Fw::MouseWheelDown);
    EXPECT_FALSE(g_window.isMouseButtonPressed(Fw::MouseNoButton));
}

TEST_F(WindowInputTest, CapturedMouseIsClampedToTheClientArea)
{
    // Not captured: moves outside the window do not arrive.
    moveTo({ 200, 100 });
    settle();
    recorder().clear();
    moveTo({ 700, 100 });
    moveTo({ 200, 100 });
    settle();
    ASSERT_EQ(recorder().events.size(), 1u);
    EXPECT_EQ(recorder().events[0].mousePos, Point(200, 100));
    EXPECT_EQ(recorder().events[0].mouseMoved, Point(0, 0));

    s_driver->button(1, true);
    settle();
    struct Case
    {
        Point client;
        Point reported;
    };
    const Size size = g_window.getSize();
    const Case cases[] = {
        { { 210, 120 }, { 210, 120 } },
        { { -3, 120 }, { 0, 120 } },
        { { 1000, 120 }, { size.width, 120 } },
        { { 210, -15 }, { 210, 0 } },
        { { 210, 1000 }, { 210, size.height } },
        { { size.width, size.height }, { size.width, size.height } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.client.x << ", " << c.client.y);
        recorder().clear();
        const Point before = g_window.getMousePosition();
        moveTo(c.client);
        ASSERT_TRUE(pumpUntil([] { return !recorder().events.empty(); }));
        EXPECT_EQ(recorder().events[0].type, Fw::InputMouseMove);
        EXPECT_EQ(recorder().events[0].mousePos, c.reported);
        EXPECT_EQ(recorder().events[0].mouseMoved, c.reported - before);
        EXPECT_EQ(g_window.getMousePosition(), c.reported);
    }
    s_driver->button(1, false);
    settle();
    g_dispatcher.poll();
}

TEST_F(WindowInputTest, MousePositionIsDividedByTheDisplayDensity)
{
    struct Case
    {
        float density;
        Point reported;
    };
    const Case cases[] = { { 1.0f, { 101, 51 } }, { 2.0f, { 50, 25 } }, { 1.5f, { 67, 34 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        g_window.setDisplayDensity(c.density);
        moveTo({ 30, 30 });
        settle();
        recorder().clear();
        moveTo({ 101, 51 });
        settle();
        ASSERT_EQ(recorder().events.size(), 1u);
        EXPECT_EQ(recorder().events[0].mousePos, c.reported);
        EXPECT_EQ(g_window.getMousePosition(), c.reported);
    }
    g_window.setDisplayDensity(1.0f);
}

TEST_F(WindowInputTest, LosingTheFocusReleasesHeldKeys)
{
    press(XK_c);
    settle();
    ASSERT_TRUE(g_window.isKeyPressed(Fw::KeyC));
    recorder().clear();

    XSetInputFocus(s_driver->display(), None, RevertToNone, CurrentTime);
    XSync(s_driver->display(), False);
    ASSERT_TRUE(pumpUntil([] { return !g_window.hasFocus(); }));
    EXPECT_FALSE(g_window.isKeyPressed(Fw::KeyC));
    EXPECT_EQ(stepsOf(recorder().events), (std::vector<KeyStep>{ { Fw::InputKeyUp, Fw::KeyC } }));
    release(XK_c);

    XSetInputFocus(s_driver->display(), s_native, RevertToParent, CurrentTime);
    XSync(s_driver->display(), False);
    ASSERT_TRUE(pumpUntil([] { return g_window.hasFocus(); }));
}

}
