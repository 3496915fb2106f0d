#include "graphics/gl/glfixture.h"

#include "script/api/ui/uiapi.h"
#include "script/api/ui/uitexteditapi.h"
#include "script/luainterface.h"
#include "ui/manager/uimanager.h"
#include "ui/textedit/uitextedit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

class KeyEdit : public UITextEdit
{
public:
    bool key(uint8_t code, int modifiers) { return onKeyPress(code, modifiers, 0); }
};

namespace {

// What another program reads from the clipboard as UTF-8.
std::string readAsOtherProgram()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return "<no display>";
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "EDIT_CLIP", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), utf8, property, window, CurrentTime);
    XSync(display, False);
    std::string result = "<no answer>";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    XEvent event;
    while (std::chrono::steady_clock::now() < deadline) {
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long remaining = 0;
            unsigned char* data = nullptr;
            result.clear();
            if (event.xselection.property != None &&
                XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                                   &remaining, &data) == Success &&
                data) {
                result.assign(reinterpret_cast<const char*>(data), count);
                XFree(data);
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return result;
}

class TextEditClipboardGlTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_lua.init();
        script::registerUiApi();
        script::registerUiTextEditApi();
        g_lua.registerClass("KeyEdit", "UITextEdit");
        g_ui.init();
    }

    void TearDown() override
    {
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
        GlFixture::TearDown();
    }
};

}

TEST_F(TextEditClipboardGlTest, UnicodeTextGoesFromOneEditorToAnotherByteForByte)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC";
    auto from = std::make_shared<KeyEdit>();
    auto to = std::make_shared<KeyEdit>();
    from->setRect(Rect(0, 0, 200, 20));
    to->setRect(Rect(0, 30, 200, 20));
    from->setText(text);
    from->selectAll();
    ASSERT_TRUE(from->key(Fw::KeyC, Fw::KeyboardCtrlModifier | Fw::KeyboardPrimaryModifier));
    g_mainDispatcher.poll();

    EXPECT_EQ(readAsOtherProgram(), text);
    EXPECT_TRUE(to->key(Fw::KeyV, Fw::KeyboardCtrlModifier | Fw::KeyboardPrimaryModifier));
    EXPECT_EQ(to->getText(), text);
    // The scripts' pair still speaks Latin-1, which has no euro sign.
    EXPECT_EQ(g_window.getClipboardText(), "Gr\xFC\xDF"
                                           "e ");
    from->destroy();
    to->destroy();
}
