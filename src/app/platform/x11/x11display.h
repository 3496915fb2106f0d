#pragma once

#include <string>

struct _XDisplay;

// Opening connections to the X server. The first call readies Xlib for
// several threads (the fatal box and the clipboard use connections of their
// own) and installs error handlers that log instead of ending the process.
class X11Display
{
public:
    static void initThreads();
    // nullptr when no display can be reached.
    static _XDisplay* open();
    // What DISPLAY names, for messages.
    static std::string describe();
    // Clears the protocol-error flag; lastErrorCode() then tells whether a
    // request sent since failed (call after XSync).
    static void clearError();
    static int lastErrorCode();
};
