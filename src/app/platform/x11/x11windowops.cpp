#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/platform/pixelimageloader.h"
#include "app/platform/x11/x11clipboard.h"
#include "app/platform/x11/x11window.h"
#include "app/stdext/string.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <vector>

namespace {

// What a desktop without a caption-colour attribute answers.
constexpr unsigned int TitleBarColorNotSupported = 0x80004001;

constexpr long NetWmStateRemove = 0;
constexpr long NetWmStateAdd = 1;

Window readWindowProperty(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    Window result = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && count == 1)
            result = *reinterpret_cast<const Window*>(data);
        XFree(data);
    }
    return result;
}

}

X11Window::X11Window() = default;
X11Window::~X11Window() = default;

unsigned long X11Window::atom(const char* name)
{
    return XInternAtom(m_display, name, False);
}

// A compliant manager names a check window on the root, and that window
// names itself; a stale name left by a manager that went away does not.
bool X11Window::hasWindowManager()
{
    if (!m_display)
        return false;
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    const Window root = RootWindow(m_display, m_screen);
    const Window checkWindow = readWindowProperty(m_display, root, check);
    if (!checkWindow)
        return false;
    Window root2 = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A query that fails tells the window is gone without an error event.
    bool exists = false;
    if (XQueryTree(m_display, root, &root2, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !exists; ++i)
            exists = children[i] == checkWindow;
        if (children)
            XFree(children);
    }
    return exists && readWindowProperty(m_display, checkWindow, check) == checkWindow;
}

void X11Window::sendWindowState(bool add, unsigned long first, unsigned long second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = m_netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? NetWmStateAdd : NetWmStateRemove;
    event.xclient.data.l[1] = static_cast<long>(first);
    event.xclient.data.l[2] = static_cast<long>(second);
    event.xclient.data.l[3] = 1; // an application asks
    XSendEvent(m_display, RootWindow(m_display, m_screen), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(m_display);
}

void X11Window::writeWindowState(unsigned long state, bool add)
{
    std::vector<unsigned long> states = readWindowStates();
    std::erase(states, state);
    if (add)
        states.push_back(state);
    XChangeProperty(m_display, m_window, m_netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

// A maximise asked for while hidden: the manager reads the state list when
// the window is shown. Without one the window takes the screen itself.
void X11Window::applyPendingMaximize()
{
    if (!m_maximized.load())
        return;
    writeWindowState(m_netWmStateMaximizedVert, true);
    writeWindowState(m_netWmStateMaximizedHorz, true);
    if (!hasWindowManager()) {
        const Size display = getDisplaySize();
        XMoveResizeWindow(m_display, m_window, 0, 0, static_cast<unsigned>(display.width),
                          static_cast<unsigned>(display.height));
    }
}

void X11Window::updateSizeHints()
{
    XSizeHints* hints = XAllocSizeHints();
    const Size minimumSize = getMinimumSize();
    hints->flags = PMinSize | PWinGravity;
    hints->min_width = minimumSize.width;
    hints->min_height = minimumSize.height;
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(m_display, m_window, hints);
    XFree(hints);
}

void X11Window::move(const Point& pos)
{
    g_mainDispatcher.addEvent([this, pos] {
        if (!m_window)
            return;
        // Static gravity makes the point the client area's place, frame or not.
        XMoveWindow(m_display, m_window, pos.x, pos.y);
        XFlush(m_display);
    });
}

void X11Window::resize(const Size& size)
{
    g_mainDispatcher.addEvent([this, size] {
        const Size minimumSize = getMinimumSize();
        if (size.width < minimumSize.width || size.height < minimumSize.height)
            return;
        if (!m_window)
            return;
        const Point pos = getPosition();
        XMoveResizeWindow(m_display, m_window, pos.x, pos.y, static_cast<unsigned>(size.width),
                          static_cast<unsigned>(size.height));
        XFlush(m_display);
    });
}

void X11Window::maximize()
{
    g_mainDispatcher.addEvent([this] {
        if (m_hidden || !m_window) {
            m_maximized.store(true);
            return;
        }
        if (hasWindowManager()) {
            sendWindowState(true, m_netWmStateMaximizedVert, m_netWmStateMaximizedHorz);
            return;
        }
        m_maximized.store(true);
        applyPendingMaximize();
        XFlush(m_display);
    });
}

void X11Window::setTitle(std::string_view title)
{
    g_mainDispatcher.addEvent([this, title = std::string(title)] {
        if (!m_window)
            return;
        // The classic name is Latin-1 by definition; the newer one is UTF-8.
        XStoreName(m_display, m_window, title.c_str());
        const std::string utf8 = stdext::latin1_to_utf8(title);
        XChangeProperty(m_display, m_window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
        XFlush(m_display);
    });
}

void X11Window::setMinimumSize(const Size& minimumSize)
{
    g_mainDispatcher.addEvent([this, minimumSize] {
        m_minimumSize.store(minimumSize);
        if (!m_window)
            return;
        updateSizeHints();
        XFlush(m_display);
    });
}

void X11Window::setFullscreen(bool fullscreen)
{
    if (m_fullscreen.exchange(fullscreen) == fullscreen)
        return;
    g_mainDispatcher.addEvent([this, fullscreen] {
        if (!m_window)
            return;
        const Atom state = atom("_NET_WM_STATE_FULLSCREEN");
        if (fullscreen) {
            m_savedPosition = getPosition();
            m_savedSize = m_reportedSize;
        }
        if (hasWindowManager()) {
            if (m_mapped)
                sendWindowState(fullscreen, state);
            else
                writeWindowState(state, fullscreen);
            if (!fullscreen)
                XMoveResizeWindow(m_display, m_window, m_savedPosition.x, m_savedPosition.y,
                                  static_cast<unsigned>(m_savedSize.width),
                                  static_cast<unsigned>(m_savedSize.height));
            XFlush(m_display);
            return;
        }
        // Nobody to ask: the window takes the screen, and gives it back.
        if (fullscreen) {
            const Size display = getDisplaySize();
            XMoveResizeWindow(m_display, m_window, 0, 0, static_cast<unsigned>(display.width),
                              static_cast<unsigned>(display.height));
            XRaiseWindow(m_display, m_window);
        } else {
            XMoveResizeWindow(m_display, m_window, m_savedPosition.x, m_savedPosition.y,
                              static_cast<unsigned>(m_savedSize.width), static_cast<unsigned>(m_savedSize.height));
        }
        XFlush(m_display);
    });
}

void X11Window::setVerticalSync(bool enable)
{
    m_verticalSync.store(enable);
    g_mainDispatcher.addEvent([this, enable] {
        if (!m_window)
            return;
        const char* extensions = glXQueryExtensionsString(m_display, m_screen);
        const std::string_view list = extensions ? extensions : "";
        const auto has = [&list](std::string_view name) {
            for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
                const size_t end = at + name.size();
                if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' '))
                    return true;
            }
            return false;
        };
        const int interval = enable ? 1 : 0;
        if (has("GLX_EXT_swap_control")) {
            using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
            if (auto swapInterval = reinterpret_cast<SwapIntervalEXT>(
                    glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
                swapInterval(m_display, m_window, interval);
        } else if (has("GLX_MESA_swap_control")) {
            using SwapIntervalMESA = int (*)(unsigned int);
            if (auto swapInterval = reinterpret_cast<SwapIntervalMESA>(
                    glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
                swapInterval(static_cast<unsigned>(interval));
        }
    });
}

void X11Window::setIcon(const std::string& file)
{
    g_mainDispatcher.addEvent([this, file] {
        const PixelImagePtr image = PixelImageLoader::load(file);
        if (!image) {
            g_logger.traceError("unable to load icon file {}", file);
            return;
        }
        if (image->channels != 4) {
            g_logger.error("The app icon must have 4 channels");
            return;
        }
        if (!m_window)
            return;
        // Width, height, then one ARGB value per pixel, each in a long.
        const size_t count = static_cast<size_t>(image->size.width) * static_cast<size_t>(image->size.height);
        std::vector<unsigned long> data;
        data.reserve(2 + count);
        data.push_back(static_cast<unsigned long>(image->size.width));
        data.push_back(static_cast<unsigned long>(image->size.height));
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = &image->pixels[i * 4];
            data.push_back((static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                           (static_cast<unsigned long>(p[1]) << 8) | p[2]);
        }
        XChangeProperty(m_display, m_window, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        XFlush(m_display);
    });
}

void X11Window::setTitleBarColor(const Color& color)
{
    g_mainDispatcher.addEvent([this, color] {
        (void)color;
        if (!m_window) {
            g_logger.warning("Window not created yet, cannot set title bar color");
            return;
        }
        // The managers here draw their own title bars and take no colour
        // from the program.
        g_logger.debug("Failed to set title bar color: HRESULT = 0x{:08X}", TitleBarColorNotSupported);
    });
}

void X11Window::openClipboard()
{
    m_clipboard = std::make_unique<X11Clipboard>();
}

void X11Window::closeClipboard()
{
    m_clipboard.reset();
}

void X11Window::setClipboardText(std::string_view text)
{
    g_mainDispatcher.addEvent([this, text = std::string(text)] {
        if (m_clipboard)
            m_clipboard->setText(text);
    });
}

std::string X11Window::getClipboardText()
{
    X11Clipboard* clipboard = m_clipboard.get();
    return clipboard ? clipboard->text() : std::string();
}

void X11Window::setClipboardUtf8Text(std::string_view text)
{
    g_mainDispatcher.addEvent([this, text = std::string(text)] {
        if (m_clipboard)
            m_clipboard->setUtf8Text(text);
    });
}

std::string X11Window::getClipboardUtf8Text()
{
    X11Clipboard* clipboard = m_clipboard.get();
    return clipboard ? clipboard->utf8Text() : std::string();
}
