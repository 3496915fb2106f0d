#pragma once

#include <string_view>

// The modal message box: the message (Latin-1), an error or warning sign
// and an OK button; "FATAL ERROR" unless another caption is given. It opens a connection of its own, so it may be shown from any
// thread. Nothing is shown when no display can be reached or QEN_HEADLESS
// is set; otherwise show returns once the box is dismissed (OK, Return,
// Escape, space or the close button).
class FatalErrorBox
{
public:
    enum class Sign
    {
        Error,
        Warning,
    };

    // ownerWindow: the native window the box belongs to, 0 for none.
    static void show(std::string_view message, unsigned long ownerWindow = 0, std::string_view caption = "FATAL ERROR",
                     Sign sign = Sign::Error);
};
