#include "app/gl/windowfixture.h"

#include "script/api/ui/uiapi.h"
#include "script/api/ui/uitexteditapi.h"
#include "script/luainterface.h"
#include "ui/manager/uimanager.h"
#include "ui/textedit/uitextedit.h"

#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace windowtest;

namespace {

constexpr int CtrlShift = Fw::KeyboardCtrlModifier | Fw::KeyboardPrimaryModifier | Fw::KeyboardShiftModifier;

// Keys typed through the window and the UI manager into an editor, as a
// player types. The window stays open at the end, as the other display
// suites of this program leave it.
class TextEditTypingGlTest : public WindowFixture
{
protected:
    static void TearDownTestSuite()
    {
        g_window.hide();
        g_mainDispatcher.poll();
        g_clock.pinForTesting(-1);
        g_clock.update();
    }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openWindow());
        g_lua.init();
        script::registerUiApi();
        script::registerUiTextEditApi();
        g_ui.init();
        g_window.setOnInputEvent([](const InputEvent& e) {
            recorder().events.push_back(e);
            g_ui.inputEvent(e);
        });
        ASSERT_NO_FATAL_FAILURE(showAndFocus());
        s_driver->setNumLock(false);
        settle();
        edit = std::make_shared<UITextEdit>();
        edit->setRect(Rect(0, 0, 300, 20));
        g_ui.getRootWidget()->addChild(edit);
        g_ui.getRootWidget()->focusChild(edit, Fw::KeyboardFocusReason);
        recorder().clear();
    }

    void TearDown() override
    {
        settle();
        g_window.setOnInputEvent([](const InputEvent& e) { recorder().events.push_back(e); });
        edit->destroy();
        edit.reset();
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
        recorder().clear();
    }

    // Holds the key for the given time of the pinned clock; the frames
    // come at least 2 ms apart, as the window's repeat check needs.
    void hold(KeySym keysym, int millis)
    {
        const size_t before = recorder().events.size();
        s_driver->key(keysym, true);
        ASSERT_TRUE(pumpUntil([&] { return recorder().events.size() > before; }));
        for (int held = 0; held < millis; held += 2) {
            step(2);
            usleep(2000);
        }
        s_driver->key(keysym, false);
        settle();
    }

    // The key presses the window delivered for the key, the first included.
    int pressesOf(Fw::Key key) const
    {
        const auto& events = recorder().events;
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const InputEvent& e) {
            return e.type == Fw::InputKeyPress && e.keyCode == key;
        }));
    }

    UITextEditPtr edit;
};

}

TEST_F(TextEditTypingGlTest, HoldingBackspaceRemovesOneCharacterThenRepeatsAfterTheEditorsDelay)
{
    struct Case
    {
        int holdMillis;
    };
    for (const Case& c : { Case{ 100 }, Case{ 700 } }) {
        SCOPED_TRACE(testing::Message() << "held " << c.holdMillis << " ms");
        edit->setText(std::string(60, 'x'));
        edit->setCursorPos(-1);
        recorder().clear();
        ASSERT_NO_FATAL_FAILURE(hold(XK_BackSpace, c.holdMillis));

        // What is due: the first press, then every press the window
        // repeated once the editor's delay was over.
        int due = 1;
        for (const auto& e : recorder().events)
            if (e.type == Fw::InputKeyPress && e.keyCode == Fw::KeyBackspace && e.autoRepeatTicks >= edit->getAutoRepeatDelay())
                ++due;
        EXPECT_GE(pressesOf(Fw::KeyBackspace), c.holdMillis / PlatformWindow::DefaultKeyRepeatDelay);
        if (c.holdMillis < edit->getAutoRepeatDelay()) {
            EXPECT_EQ(due, 1);
        } else {
            EXPECT_GE(due, 1 + (c.holdMillis - edit->getAutoRepeatDelay()) / PlatformWindow::DefaultKeyRepeatDelay - 1);
        }
        EXPECT_EQ(static_cast<int>(edit->getText().size()), 60 - due);
    }
}

TEST_F(TextEditTypingGlTest, ARepeatedSelectionKeepsItsModifiersWhenCtrlIsLetGoFirst)
{
    // Ctrl+Shift+Left is no editor key: its repeats must not turn into
    // Shift+Left, which would select character by character.
    edit->setText("abcdefghij");
    edit->setCursorPos(-1);
    s_driver->key(XK_Control_L, true);
    s_driver->key(XK_Shift_L, true);
    s_driver->key(XK_Left, true);
    ASSERT_TRUE(pumpUntil([] { return !keyEvents(recorder().events).empty(); }));
    s_driver->key(XK_Control_L, false);
    ASSERT_TRUE(pumpUntil([] { return !(g_window.getKeyboardModifiers() & Fw::KeyboardCtrlModifier); }));
    for (int held = 0; held < 700; held += 2) {
        step(2);
        usleep(2000);
    }
    s_driver->key(XK_Left, false);
    s_driver->key(XK_Shift_L, false);
    settle();

    EXPECT_GE(pressesOf(Fw::KeyLeft), 10);
    for (const auto& e : recorder().events) {
        if (e.type == Fw::InputKeyPress && e.keyCode == Fw::KeyLeft) {
            EXPECT_EQ(e.keyboardModifiers, CtrlShift) << "ticks " << e.autoRepeatTicks;
        }
    }
    EXPECT_EQ(edit->getCursorPos(), 10);
    EXPECT_FALSE(edit->hasSelection());
}

TEST_F(TextEditTypingGlTest, CharactersOfAnyLayoutAreTypedIntoTheEditor)
{
    Display* display = s_driver->display();
    int low = 0;
    int high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    std::vector<KeyCode> spare;
    for (int code = high; code >= low && spare.size() < 3; --code) {
        const KeySym* row = map + (code - low) * perCode;
        if (std::all_of(row, row + perCode, [](KeySym k) { return k == NoSymbol; }))
            spare.push_back(static_cast<KeyCode>(code));
    }
    XFree(map);
    ASSERT_EQ(spare.size(), 3u);
    // The display is shared: the keys are given back empty whatever happens.
    struct Restore
    {
        Display* display;
        std::vector<KeyCode> codes;
        ~Restore()
        {
            for (const KeyCode code : codes) {
                KeySym none = NoSymbol;
                XChangeKeyboardMapping(display, code, 1, &none, 1);
            }
            XSync(display, False);
        }
    } restore{ display, spare };
    const KeySym symbols[] = { XK_eacute, XK_EuroSign, XK_Cyrillic_zhe };
    for (size_t i = 0; i < spare.size(); ++i) {
        KeySym symbol = symbols[i];
        XChangeKeyboardMapping(display, spare[i], 1, &symbol, 1);
    }
    XSync(display, False);

    edit->setText("a");
    edit->setCursorPos(-1);
    for (const KeyCode code : spare) {
        s_driver->keycodeEvent(code, true);
        s_driver->keycodeEvent(code, false);
    }
    const std::string expected = "a\xC3\xA9\xE2\x82\xAC\xD0\xB6";
    EXPECT_TRUE(pumpUntil([&] { return edit->getText().size() >= expected.size(); })) << edit->getText();
    EXPECT_EQ(edit->getText(), expected);
}
