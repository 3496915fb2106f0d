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

// Reads a chunk of dialect text and gives the script host's text for it,
// with the same lines. `chunkName` is the name messages start with.
Translation translate(std::string_view source, std::string_view chunkName);

}
