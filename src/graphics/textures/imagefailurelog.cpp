#include "graphics/textures/imagefailurelog.h"

#include <boost/unordered/unordered_flat_set.hpp>

#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
boost::unordered_flat_set<std::string> g_failed;

bool startsWith(const uint8_t* data, size_t size, const char* signature, size_t length)
{
    return size >= length && std::memcmp(data, signature, length) == 0;
}

}

std::string ImageFailureLog::describe(const uint8_t* data, size_t size, const std::string& pngError)
{
    if (!data || size == 0)
        return "empty file";
    if (startsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return "damaged PNG: " + pngError;
    if (startsWith(data, size, "\xFF\xD8\xFF", 3))
        return "damaged or oversized JPEG";
    if (startsWith(data, size, "GIF87a", 6) || startsWith(data, size, "GIF89a", 6))
        return "damaged or oversized GIF";
    return "not a PNG, JPEG or GIF image";
}

bool ImageFailureLog::firstFailure(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    return g_failed.insert(path).second;
}

void ImageFailureLog::forget(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    if (!g_failed.empty())
        g_failed.erase(path);
}
