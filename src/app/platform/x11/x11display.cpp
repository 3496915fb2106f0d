#include "app/platform/x11/x11display.h"

#include "app/core/logger.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<int> s_lastErrorCode{ 0 };

int handleProtocolError(Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    s_lastErrorCode.store(error->error_code);
    g_logger.error("X11 error: {} (request {}.{})", text, static_cast<int>(error->request_code),
                   static_cast<int>(error->minor_code));
    return 0;
}

int handleConnectionError(Display*)
{
    g_logger.fatal("Lost the connection to the X11 display");
}

}

void X11Display::initThreads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(handleProtocolError);
        XSetIOErrorHandler(handleConnectionError);
    });
}

_XDisplay* X11Display::open()
{
    initThreads();
    return XOpenDisplay(nullptr);
}

std::string X11Display::describe()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return "DISPLAY is not set";
    return std::string("DISPLAY=") + name;
}

void X11Display::clearError()
{
    s_lastErrorCode.store(0);
}

int X11Display::lastErrorCode()
{
    return s_lastErrorCode.load();
}
