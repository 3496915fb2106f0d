#pragma once

// After gtest: the X11 headers define macros such as None.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <string>

// The title the X server holds for the current GL drawable, read on a
// connection of its own.
inline std::string currentWindowTitle()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return "<no display>";
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, glXGetCurrentDrawable(), &name) && name) {
        title = name;
        XFree(name);
    }
    XCloseDisplay(display);
    return title;
}
