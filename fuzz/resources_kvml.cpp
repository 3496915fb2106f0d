// Feeds arbitrary text to the KVML parser, then walks, converts and emits
// whatever tree comes out. Only KVML errors may leave the parser.
#include "app/core/logger.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlexception.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

template<typename T>
void read(const KVMLNode& node)
{
    try {
        (void)node.value<T>();
    } catch (const KVMLException&) {
    }
}

// One conversion per node, picked by its place, keeps the number of thrown
// errors per input (slow under the sanitizers) low.
void touch(const KVMLNodePtr& node, size_t salt)
{
    read<std::string>(*node);
    switch ((salt + node->rawValue().size()) % 11) {
        case 0: read<bool>(*node); break;
        case 1: read<int>(*node); break;
        case 2: read<float>(*node); break;
        case 3: read<double>(*node); break;
        case 4: read<unsigned short>(*node); break;
        case 5: read<unsigned char>(*node); break;
        case 6: read<Color>(*node); break;
        case 7: read<TRect<int>>(*node); break;
        case 8: read<TSize<int>>(*node); break;
        case 9: read<TPoint<int>>(*node); break;
        default: read<TPoint<float>>(*node); break;
    }
    for (const auto& child : node->allChildren())
        touch(child, ++salt);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    KVMLDocumentPtr doc;
    try {
        doc = KVMLDocument::parse(in, "fuzz.kvml", { { "outer", "$outer2" }, { "outer2", "red" } });
    } catch (const KVMLException&) {
        return 0;
    }
    touch(doc, 0);
    const std::string text = doc->emit();
    std::istringstream again(text);
    try {
        KVMLDocument::parse(again, "emitted.kvml");
    } catch (const KVMLException&) {
    }
    (void)doc->clone()->emit();
    return 0;
}
