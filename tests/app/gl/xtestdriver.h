#pragma once

// Drives the X server the way a user would: fake keys, buttons and pointer
// motion through XTest, on a connection of the test's own.

#include "waitlimit.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

// Other tests share the server, so a window found by a walk can be gone by
// the time it is asked about; its BadWindow must not end the test process.
class IgnoredXErrors
{
public:
    explicit IgnoredXErrors(Display* display) : m_display(display), m_previous(XSetErrorHandler(ignore)) {}
    ~IgnoredXErrors()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }

    Display* m_display;
    XErrorHandler m_previous;
};

class XTestDriver
{
public:
    XTestDriver() : m_display(XOpenDisplay(nullptr)) {}
    ~XTestDriver()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XTestDriver(const XTestDriver&) = delete;
    XTestDriver& operator=(const XTestDriver&) = delete;

    Display* display() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }

    KeyCode keycode(KeySym keysym) const { return XKeysymToKeycode(m_display, keysym); }

    void key(KeySym keysym, bool press) { keycodeEvent(keycode(keysym), press); }
    void keycodeEvent(KeyCode code, bool press)
    {
        XTestFakeKeyEvent(m_display, code, press ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void tap(KeySym keysym)
    {
        key(keysym, true);
        key(keysym, false);
    }
    void button(unsigned int number, bool press)
    {
        XTestFakeButtonEvent(m_display, number, press ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void moveTo(int screenX, int screenY)
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), screenX, screenY, CurrentTime);
        XSync(m_display, False);
    }

    unsigned int modifierState() const
    {
        Window rootReturn = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int x = 0;
        int y = 0;
        unsigned int mask = 0;
        XQueryPointer(m_display, root(), &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
        return mask;
    }
    bool numLockOn() const { return (modifierState() & Mod2Mask) != 0; }
    void setNumLock(bool on)
    {
        if (numLockOn() != on)
            tap(XK_Num_Lock);
    }

    // The top-level window whose class or title is the given text.
    Window findWindow(const std::string& name) const
    {
        IgnoredXErrors ignored(m_display);
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(m_display, root(), &rootReturn, &parent, &children, &count))
            return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XClassHint hint{};
            if (XGetClassHint(m_display, children[i], &hint)) {
                if (hint.res_class && name == hint.res_class)
                    found = children[i];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            char* title = nullptr;
            if (!found && XFetchName(m_display, children[i], &title) && title) {
                if (name == title)
                    found = children[i];
                XFree(title);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // Whether the window is a top-level one of the given class.
    bool isTopLevel(Window window, const std::string& className) const
    {
        IgnoredXErrors ignored(m_display);
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!window || !XQueryTree(m_display, root(), &rootReturn, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned int i = 0; i < count && !found; ++i)
            found = children[i] == window;
        if (children)
            XFree(children);
        if (!found)
            return false;
        XClassHint hint{};
        if (!XGetClassHint(m_display, window, &hint))
            return false;
        const bool matches = hint.res_class && className == hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
        return matches;
    }

    void sendDeleteWindow(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

// Runs step until done() holds or the time is up; true when it held. The
// limit only bounds a failure: sanitized builds on a loaded machine are slow.
inline bool waitFor(const std::function<bool()>& done, const std::function<void()>& step,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(timeout);
    while (true) {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
