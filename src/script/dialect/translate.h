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
    // The bitwise functions `code` expects, one bit each (HelperBit); when
    // non-zero the loaded chunk returns the real chunk function once called
    // with those functions in bit order.
    unsigned helpers = 0;
};

// Reads a chunk of dialect text and gives the script host's text for it,
// with the same lines. `chunkName` is the name messages start with.
Translation translate(std::string_view source, std::string_view chunkName);

}
