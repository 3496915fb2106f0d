#include "app/platform/x11/x11clipboard.h"

#include "app/core/logger.h"
#include "app/platform/x11/x11display.h"
#include "app/platform/x11/x11selectionread.h"
#include "app/stdext/string.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <cstring>

#include <algorithm>
#include <vector>

namespace {

constexpr int ServePollMillis = 50;
// A part going out waits this long for the other program to take the last.
constexpr auto TransferTimeout = std::chrono::seconds(5);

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
            else if (event.type == PropertyNotify)
                continueTransfer(&event.xproperty);
        }
        dropStaleTransfers();
        pollfd descriptor{ fd, POLLIN, 0 };
        ::poll(&descriptor, 1, ServePollMillis);
    }
}

size_t X11Clipboard::partSize() const
{
    // What one request carries without the big-requests extension, less
    // room for the request itself.
    return static_cast<size_t>(XMaxRequestSize(m_display)) * 4 - 1024;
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
    } else if (request.target == utf8 || request.target == XA_STRING) {
        std::string data = request.target == utf8 ? std::move(text) : stdext::utf8_to_latin1(text);
        if (data.size() > partSize()) {
            startTransfer(requestEvent, property, request.target, std::move(data));
        } else {
            XChangeProperty(m_display, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        }
    } else {
        reply.property = None;
    }
    XEvent event{};
    event.xselection = reply;
    XSendEvent(m_display, request.requestor, False, NoEventMask, &event);
    XFlush(m_display);
}

void X11Clipboard::startTransfer(void* requestEvent, unsigned long property, unsigned long type, std::string data)
{
    const XSelectionRequestEvent& request = *static_cast<XSelectionRequestEvent*>(requestEvent);
    // The other program deleting the property asks for the next part.
    XSelectInput(m_display, request.requestor, PropertyChangeMask);
    const long announced = static_cast<long>(data.size());
    XChangeProperty(m_display, request.requestor, property, atom(m_display, "INCR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&announced), 1);
    std::erase_if(m_transfers, [&](const Transfer& t) { return t.requestor == request.requestor && t.property == property; });
    m_transfers.push_back({ request.requestor, property, type, std::move(data), 0, std::chrono::steady_clock::now() });
}

void X11Clipboard::continueTransfer(void* propertyEvent)
{
    const XPropertyEvent& event = *static_cast<XPropertyEvent*>(propertyEvent);
    if (event.state != PropertyDelete)
        return;
    const auto it = std::find_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer& t) {
        return t.requestor == event.window && t.property == event.atom;
    });
    if (it == m_transfers.end())
        return;
    // The part after the last is empty and ends the transfer.
    const size_t length = std::min(partSize(), it->data.size() - it->sent);
    XChangeProperty(m_display, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->data.data() + it->sent), static_cast<int>(length));
    XFlush(m_display);
    it->sent += length;
    it->lastActivity = std::chrono::steady_clock::now();
    if (length == 0) {
        XSelectInput(m_display, it->requestor, NoEventMask);
        m_transfers.erase(it);
    }
}

void X11Clipboard::dropStaleTransfers()
{
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_transfers, [&](const Transfer& t) {
        if (now - t.lastActivity < TransferTimeout)
            return false;
        g_logger.warning("Clipboard transfer to another program stopped after {} of {} bytes: it took no more",
                         t.sent, t.data.size());
        return true;
    });
}

std::string X11Clipboard::text()
{
    return stdext::utf8_to_latin1(utf8Text());
}

bool X11Clipboard::waitForEvent(int type, const std::function<bool(const XEvent&)>& matches,
                                std::chrono::milliseconds limit, XEvent& event)
{
    Display* display = m_readDisplay;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        while (XCheckTypedWindowEvent(display, m_readWindow, type, &event)) {
            if (matches(event))
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd descriptor{ ConnectionNumber(display), POLLIN, 0 };
        ::poll(&descriptor, 1, static_cast<int>(left));
        XEventsQueued(display, QueuedAfterReading);
    }
}

void X11Clipboard::dropPropertyEvents()
{
    XEvent event;
    while (XCheckTypedWindowEvent(m_readDisplay, m_readWindow, PropertyNotify, &event)) {
    }
}

std::string X11Clipboard::readProperty(unsigned long property, unsigned long& type, bool& refused)
{
    unsigned char* last = nullptr;
    const auto fetch = [this, property, &last](long offset, x11selection::PropertyChunk& chunk) {
        if (last)
            XFree(last);
        last = nullptr;
        Atom actualType = None;
        const bool read = XGetWindowProperty(m_readDisplay, m_readWindow, property, offset, 1 << 20, False,
                                             AnyPropertyType, &actualType, &chunk.format, &chunk.count,
                                             &chunk.remaining, &last) == Success &&
            last;
        chunk.type = actualType;
        chunk.data = last;
        return read;
    };
    std::string result;
    type = None;
    const x11selection::ReadResult read = x11selection::readProperty(fetch, MaxTextBytes, type, result);
    if (last)
        XFree(last);
    refused = read == x11selection::ReadResult::Refused;
    return read == x11selection::ReadResult::Read ? result : std::string();
}

std::string X11Clipboard::readInParts(unsigned long property, size_t announced)
{
    Display* display = m_readDisplay;
    if (announced > MaxTextBytes) {
        g_logger.warning("Clipboard text of {} bytes refused: texts of more than {} bytes are not read", announced,
                         MaxTextBytes);
        return {};
    }
    const auto newPart = [property](const XEvent& e) {
        return e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
    };
    // Deleting the announcement asks for the first part; what the
    // announcement itself stirred up is no part.
    XSync(display, False);
    dropPropertyEvents();
    XDeleteProperty(display, m_readWindow, property);
    XFlush(display);
    size_t received = 0;
    const auto next = [&](bool& refused) -> std::optional<std::string> {
        XEvent event;
        if (!waitForEvent(PropertyNotify, newPart, PartTimeout, event)) {
            g_logger.warning("Clipboard text from another program not read: no part came for {} ms after {} bytes",
                             PartTimeout.count(), received);
            return std::nullopt;
        }
        unsigned long type = None;
        std::string part = readProperty(property, type, refused);
        XDeleteProperty(display, m_readWindow, property);
        XFlush(display);
        received += part.size();
        return part;
    };
    bool refused = false;
    std::string result = x11selection::readParts(next, MaxTextBytes, refused);
    if (refused)
        g_logger.warning("Clipboard text refused: texts of more than {} bytes are not read", MaxTextBytes);
    return result;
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
    XSync(display, False);
    dropPropertyEvents();
    XConvertSelection(display, clipboard, utf8, property, m_readWindow, CurrentTime);
    XFlush(display);

    // The owner is another program: wait for its answer, but not for long.
    XEvent event;
    if (!waitForEvent(SelectionNotify, [clipboard](const XEvent& e) { return e.xselection.selection == clipboard; },
                      ReadTimeout, event)) {
        g_logger.warning("Clipboard text not read: its owner did not answer in {} ms", ReadTimeout.count());
        return {};
    }
    if (event.xselection.property == None)
        return {};

    unsigned long type = None;
    bool refused = false;
    std::string raw = readProperty(property, type, refused);
    if (refused) {
        g_logger.warning("Clipboard text refused: texts of more than {} bytes are not read", MaxTextBytes);
        return {};
    }
    if (type == atom(display, "INCR")) {
        long announced = 0;
        if (raw.size() >= sizeof(long))
            std::memcpy(&announced, raw.data(), sizeof(long));
        type = utf8;
        raw = readInParts(property, static_cast<size_t>(std::max(0L, announced)));
    } else {
        XDeleteProperty(display, m_readWindow, property);
        XFlush(display);
    }
    if (type != utf8 && type != XA_STRING)
        return {};
    raw = raw.substr(0, raw.find('\0'));
    return type == utf8 ? raw : stdext::latin1_to_utf8(raw);
}
