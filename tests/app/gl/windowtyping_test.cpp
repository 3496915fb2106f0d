#include "app/gl/privatewindowfixture.h"

#include "app/gl/selectionpeer.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

using namespace windowtest;

namespace {

// The keymap is the test's own server's: changing it disturbs no other test.
class WindowTypingTest : public PrivateWindowFixture<false>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrivateWindowFixture::SetUp());
        g_window.setOnInputEvent([this](const InputEvent& e) { events.push_back(e); });
    }

    std::string typed() const
    {
        std::string text;
        for (const auto& e : events)
            if (e.type == Fw::InputKeyText)
                text += e.keyText;
        return text;
    }

    // Keycodes that type nothing yet, given the symbols.
    std::vector<KeyCode> mapSpareKeys(const std::vector<KeySym>& symbols)
    {
        int low = 0;
        int high = 0;
        XDisplayKeycodes(client(), &low, &high);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(client(), static_cast<KeyCode>(low), high - low + 1, &perCode);
        std::vector<KeyCode> codes;
        for (int code = high; code >= low && codes.size() < symbols.size(); --code) {
            const KeySym* row = map + (code - low) * perCode;
            if (std::all_of(row, row + perCode, [](KeySym k) { return k == NoSymbol; }))
                codes.push_back(static_cast<KeyCode>(code));
        }
        XFree(map);
        for (size_t i = 0; i < codes.size(); ++i) {
            KeySym symbol = symbols[i];
            XChangeKeyboardMapping(client(), codes[i], 1, &symbol, 1);
        }
        XSync(client(), False);
        return codes;
    }

    void focusWindow()
    {
        ASSERT_NO_FATAL_FAILURE(showWindow());
        XSetInputFocus(client(), s_native, RevertToParent, CurrentTime);
        XSync(client(), False);
        ASSERT_TRUE(pumpUntil([] { return g_window.hasFocus(); }));
    }

    std::vector<InputEvent> events;
};

}

TEST_F(WindowTypingTest, EveryCharacterOfTheKeymapArrivesAsUtf8Text)
{
    ASSERT_NO_FATAL_FAILURE(focusWindow());
    const std::vector<KeyCode> codes = mapSpareKeys({ XK_eacute, XK_EuroSign, XK_Cyrillic_zhe });
    ASSERT_EQ(codes.size(), 3u);
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(client(), code, True, CurrentTime);
        XTestFakeKeyEvent(client(), code, False, CurrentTime);
    }
    XSync(client(), False);
    const std::string expected = "\xC3\xA9\xE2\x82\xAC\xD0\xB6";
    ASSERT_TRUE(pumpUntil([&] { return typed().size() >= expected.size(); })) << typed();
    EXPECT_EQ(typed(), expected);
    // One text event per key.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const InputEvent& e) { return e.type == Fw::InputKeyText; }), 3);
}

TEST_F(WindowTypingTest, AMegabyteGoesThroughTheClipboardInPartsBothWays)
{
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "line " + std::to_string(i) + " \xD0\xB6\xE2\x82\xAC\n";
    text.resize(1u << 20);
    text.back() = '.';

    {
        SelectionOwner owner(text, SelectionOwner::Mode::InParts);
        ASSERT_TRUE(owner.owns());
        const std::string pasted = g_window.getClipboardUtf8Text();
        EXPECT_EQ(pasted.size(), text.size());
        EXPECT_TRUE(pasted == text);
        EXPECT_GT(owner.partsSent(), 2);
    }

    g_window.setClipboardUtf8Text(text);
    syncWindow();
    int parts = 0;
    const std::string copied = readClipboardAsOtherProgram(&parts);
    EXPECT_EQ(copied.size(), text.size());
    EXPECT_TRUE(copied == text);
    EXPECT_GT(parts, 2);

    // A short text still goes whole.
    g_window.setClipboardUtf8Text("short");
    parts = 0;
    EXPECT_EQ(readClipboardAsOtherProgram(&parts), "short");
    EXPECT_EQ(parts, 0);
}

TEST_F(WindowTypingTest, AFailedOrOversizedClipboardTransferLogsALineAndReadsEmpty)
{
    struct Case
    {
        const char* name;
        SelectionOwner::Mode mode;
        long announced;
        const char* line;
    };
    const Case cases[] = {
        { "the owner vanishes mid-transfer", SelectionOwner::Mode::VanishAfterAnnouncing, 4096, "no part came" },
        { "100 MB offered", SelectionOwner::Mode::AnnounceOnly, 100L << 20, "refused" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionOwner owner(std::string(4096, 'x'), c.mode, c.announced);
        ASSERT_TRUE(owner.owns());
        EXPECT_EQ(g_window.getClipboardUtf8Text(), "");
        EXPECT_TRUE(loggedLine(c.line));
    }
}
