#pragma once

// Another program on the clipboard: it offers a text (in parts when asked
// to) from a thread and connection of its own, or reads what the window
// offers, parts included.

#include "waitlimit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace windowtest {

class SelectionOwner
{
public:
    enum class Mode
    {
        InParts,
        // Announces parts, then its window goes away.
        VanishAfterAnnouncing,
        // Announces the size given, and sends nothing.
        AnnounceOnly,
    };

    SelectionOwner(std::string text, Mode mode, long announced = -1, size_t partSize = 64 * 1024)
        : m_text(std::move(text)), m_mode(mode), m_announced(announced < 0 ? static_cast<long>(m_text.size()) : announced),
          m_partSize(partSize)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(m_display, atom("CLIPBOARD"), m_window, CurrentTime);
        XSync(m_display, False);
        m_thread = std::thread([this] { serve(); });
    }

    ~SelectionOwner()
    {
        m_stopping.store(true);
        if (m_thread.joinable())
            m_thread.join();
        if (m_display) {
            if (m_window)
                XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    bool owns() const { return m_display && m_window; }
    // Parts the reader took, the closing empty one included.
    int partsSent() const { return m_parts.load(); }

private:
    Atom atom(const char* name) const { return XInternAtom(m_display, name, False); }

    void serve()
    {
        Window requestor = 0;
        Atom property = None;
        size_t sent = 0;
        bool done = false;
        while (!m_stopping.load()) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == SelectionRequest) {
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    requestor = request.requestor;
                    property = request.property;
                    sent = 0;
                    done = false;
                    XSelectInput(m_display, requestor, PropertyChangeMask);
                    XChangeProperty(m_display, requestor, property, atom("INCR"), 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&m_announced), 1);
                    XEvent reply{};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.requestor = requestor;
                    reply.xselection.selection = request.selection;
                    reply.xselection.target = request.target;
                    reply.xselection.property = property;
                    reply.xselection.time = request.time;
                    XSendEvent(m_display, requestor, False, NoEventMask, &reply);
                    XFlush(m_display);
                    if (m_mode == Mode::VanishAfterAnnouncing) {
                        XDestroyWindow(m_display, m_window);
                        m_window = 0;
                        XSync(m_display, False);
                    }
                } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
                           event.xproperty.window == requestor && event.xproperty.atom == property && !done &&
                           m_mode == Mode::InParts) {
                    const size_t length = std::min(m_partSize, m_text.size() - sent);
                    XChangeProperty(m_display, requestor, property, atom("UTF8_STRING"), 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(m_text.data() + sent), static_cast<int>(length));
                    XFlush(m_display);
                    sent += length;
                    done = length == 0;
                    ++m_parts;
                }
            }
            pollfd descriptor{ ConnectionNumber(m_display), POLLIN, 0 };
            ::poll(&descriptor, 1, 10);
        }
    }

    std::string m_text;
    Mode m_mode;
    long m_announced;
    size_t m_partSize;
    Display* m_display{ nullptr };
    Window m_window{ 0 };
    std::thread m_thread;
    std::atomic<bool> m_stopping{ false };
    std::atomic<int> m_parts{ 0 };
};

// What another program reads from the clipboard as UTF-8, taking a text
// that comes in parts; parts counts them.
inline std::string readClipboardAsOtherProgram(int* parts = nullptr)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return "<no display>";
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                        CopyFromParent, CWEventMask, &attributes);
    const Atom property = XInternAtom(display, "PEER_CLIP", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "UTF8_STRING", False),
                      property, window, CurrentTime);
    XSync(display, False);

    const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(std::chrono::seconds(10));
    const auto waitFor = [&](int type, XEvent& event, auto matches) {
        while (std::chrono::steady_clock::now() < deadline) {
            while (XCheckTypedWindowEvent(display, window, type, &event))
                if (matches(event))
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    const auto take = [&](Atom& type) {
        std::string bytes;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                               &remaining, &data) == Success &&
            data) {
            bytes.assign(reinterpret_cast<const char*>(data), count * (format == 32 ? sizeof(long) : format / 8));
            XFree(data);
        }
        XFlush(display);
        return bytes;
    };

    std::string result = "<no answer>";
    XEvent event;
    if (waitFor(SelectionNotify, event, [](const XEvent&) { return true; }) && event.xselection.property != None) {
        // The owner's writing of the first answer is no part.
        XSync(display, False);
        XEvent stale;
        while (XCheckTypedWindowEvent(display, window, PropertyNotify, &stale)) {
        }
        Atom type = None;
        result = take(type);
        if (type == incr) {
            result.clear();
            int count = 0;
            while (true) {
                if (!waitFor(PropertyNotify, event, [&](const XEvent& e) {
                        return e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                    })) {
                    result = "<part missing>";
                    break;
                }
                const std::string part = take(type);
                ++count;
                if (part.empty())
                    break;
                result += part;
            }
            if (parts)
                *parts = count;
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return result;
}

}
