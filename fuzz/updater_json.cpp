// Outside bytes as an updater JSON document: every string and key that the
// reader returns must read back equal after jsonQuote, and every value's raw
// span must lie inside the document. The same bytes as a manifest cache file
// must read back equal after being written again.
#include "updater/json.h"
#include "updater/manifestcache.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void requireRoundTrip(const std::string& text)
{
    const std::string quoted = qen::updater::jsonQuote(text);
    qen::updater::JsonValue back;
    std::string error;
    if (!qen::updater::parseJson(quoted.data(), quoted.size(), back, error) || back.text != text)
        std::abort();
}

void visit(const qen::updater::JsonValue& value, size_t size)
{
    if (value.rawStart >= value.rawEnd || value.rawEnd > size)
        std::abort();
    if (value.type == qen::updater::JsonValue::Type::String)
        requireRoundTrip(value.text);
    for (const auto& item : value.items)
        visit(item, size);
    for (const auto& [key, member] : value.members) {
        requireRoundTrip(key);
        visit(member, size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qen::updater::JsonValue root;
    std::string error;
    if (qen::updater::parseJson(reinterpret_cast<const char*>(data), size, root, error))
        visit(root, size);
    else if (error.find(" at byte ") == std::string::npos)
        std::abort();

    qen::updater::ManifestCache cache;
    if (qen::updater::parseManifestCache(reinterpret_cast<const char*>(data), size, cache)) {
        const std::string text = qen::updater::serializeManifestCache(cache);
        qen::updater::ManifestCache back;
        if (text.size() <= qen::updater::MaxCacheText
            && (!qen::updater::parseManifestCache(text.data(), text.size(), back) || back.fetchedAt != cache.fetchedAt
                || back.maxSeen != cache.maxSeen || back.body != cache.body))
            std::abort();
    }
    return 0;
}
