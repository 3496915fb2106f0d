#pragma once

#include <string>
#include <string_view>

namespace dialect {

struct Translation
{
    enum class Status {
        Unchanged,   // plain script text: load the source itself
        Translated,  // load `code`
        Binary,      // a precompiled dump, left to the host
        Failed       // `error` holds the host-form message
    };
    Status status = Status::Unchanged;
    std::string code;
    std::string error;
    // Non-zero when `code` reaches the helper table that the script host's
    // loader installs (its first line binds it to a local).
    unsigned helpers = 0;
};

// What a translation checks of the chunk itself.
enum class Checks {
    // Every error, with the host's message, line and order.
    All,
    // A chunk without any dialect form is Unchanged unread, and so are the
    // function bodies without one in the others. Only for a caller that
    // compiles the result at once: when the host refuses it, or this
    // fails, the translation with All says what is wrong.
    DialectOnly
};

// Reads a chunk of dialect text and gives the script host's text for it,
// with the same lines. `chunkName` is the name messages start with.
Translation translate(std::string_view source, std::string_view chunkName, Checks checks = Checks::All);

// Gives a translation's text, once compiled, back for the next translation
// on this thread to write into.
void recycle(Translation&& translation);

}
