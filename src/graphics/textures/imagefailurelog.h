#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Files that exist but do not decode are reported once each, however often
// they are asked for; a file that decodes again is reported anew if it
// breaks later. Any thread.
class ImageFailureLog
{
public:
    // What is wrong with bytes that no decoder accepted; `pngError` is the
    // PNG codec's reason.
    static std::string describe(const uint8_t* data, size_t size, const std::string& pngError);
    // True the first time a path fails.
    static bool firstFailure(const std::string& path);
    static void forget(const std::string& path);
};
