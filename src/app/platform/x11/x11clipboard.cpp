#include "app/platform/x11/x11clipboard.h"

#include "app/platform/x11/x11display.h"
#include "app/stdext/string.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <vector>

namespace {

constexpr int ServePollMillis = 50;

Window createHiddenWindow(Display* display)
{
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    return XCreateWindow(display, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                         &attributes);
}

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

}

X11Clipboard::X11Clipboard()
{
    m_display = X11Display::open();
    m_readDisplay = X11Display::open();
    if (!m_display || !m_readDisplay)
        return;
    m_window = createHiddenWindow(m_display);
    m_readWindow = createHiddenWindow(m_readDisplay);
    XFlush(m_display);
    XFlush(m_readDisplay);
    m_thread = std::thread([this] { serve(); });
}

X11Clipboard::~X11Clipboard()
{
    m_stopping.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_display) {
        if (m_window)
            XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    if (m_readDisplay) {
        if (m_readWindow)
            XDestroyWindow(m_readDisplay, m_readWindow);
        XCloseDisplay(m_readDisplay);
    }
}

void X11Clipboard::setText(const std::string& latin1Text)
{
    setUtf8Text(stdext::latin1_to_utf8(latin1Text));
}

void X11Clipboard::setUtf8Text(const std::string& text)
{
    if (!m_display)
        return;
    {
        std::lock_guard lock(m_textMutex);
        m_text = text;
    }
    XSetSelectionOwner(m_display, atom(m_display, "CLIPBOARD"), m_window, CurrentTime);
    // Owned once this returns: another program asking right after finds us.
    XSync(m_display, False);
}

void X11Clipboard::serve()
{
    const int fd = ConnectionNumber(m_display);
    while (!m_stopping.load()) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == SelectionRequest)
                answer(&event.xselectionrequest);
        }
        pollfd descriptor{ fd, POLLIN, 0 };
        ::poll(&descriptor, 1, ServePollMillis);
    }
}

void X11Clipboard::answer(void* requestEvent)
{
    const XSelectionRequestEvent& request = *static_cast<XSelectionRequestEvent*>(requestEvent);
    const Atom utf8 = atom(m_display, "UTF8_STRING");
    const Atom targets = atom(m_display, "TARGETS");
    // Old clients name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;

    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = property;
    reply.time = request.time;

    std::string text;
    {
        std::lock_guard lock(m_textMutex);
        text = m_text;
    }
    if (request.target == targets) {
        const Atom list[] = { targets, utf8, XA_STRING };
        XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 3);
    } else if (request.target == utf8) {
        XChangeProperty(m_display, request.requestor, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    } else if (request.target == XA_STRING) {
        const std::string data = stdext::utf8_to_latin1(text);
        XChangeProperty(m_display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    } else {
        reply.property = None;
    }
    XEvent event{};
    event.xselection = reply;
    XSendEvent(m_display, request.requestor, False, NoEventMask, &event);
    XFlush(m_display);
}

std::string X11Clipboard::text()
{
    return stdext::utf8_to_latin1(utf8Text());
}

std::string X11Clipboard::utf8Text()
{
    if (!m_readDisplay)
        return {};
    std::lock_guard readLock(m_readMutex);
    Display* display = m_readDisplay;
    const Atom clipboard = atom(display, "CLIPBOARD");
    const Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None)
        return {};
    if (owner == m_window) {
        std::lock_guard lock(m_textMutex);
        return m_text;
    }

    const Atom utf8 = atom(display, "UTF8_STRING");
    const Atom property = atom(display, "QEN_CLIPBOARD");
    XDeleteProperty(display, m_readWindow, property);
    XConvertSelection(display, clipboard, utf8, property, m_readWindow, CurrentTime);
    XFlush(display);

    // The owner is another program: wait for its answer, but not for long.
    const auto deadline = std::chrono::steady_clock::now() + ReadTimeout;
    XEvent event;
    bool answered = false;
    while (!answered) {
        while (XCheckTypedWindowEvent(display, m_readWindow, SelectionNotify, &event)) {
            if (event.xselection.selection == clipboard) {
                answered = true;
                break;
            }
        }
        if (answered)
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return {};
        pollfd descriptor{ ConnectionNumber(display), POLLIN, 0 };
        ::poll(&descriptor, 1, static_cast<int>(left));
        XEventsQueued(display, QueuedAfterReading);
    }
    if (event.xselection.property == None)
        return {};

    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty(display, m_readWindow, property, 0, 1 << 22, True, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) == Success &&
        data) {
        if (format == 8 && (type == utf8 || type == XA_STRING)) {
            std::string raw(reinterpret_cast<const char*>(data), count);
            raw = raw.substr(0, raw.find('\0'));
            result = type == utf8 ? std::move(raw) : stdext::latin1_to_utf8(raw);
        }
        XFree(data);
    }
    return result;
}
