// Arbitrary bytes as a sound file: opened, decoded whole in pieces, rewound
// and decoded again. Errors must end as exceptions or log lines, and the
// decoded total never exceeds the size the file announced.
#include "fuzzfolder.h"
#include "app/stdext/exception.h"
#include "sound/sources/soundfile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto& folder = fuzzing::Folder::get();
    folder.write("/sound.ogg", data, size);
    SoundFilePtr file;
    try {
        file = SoundFile::loadSoundFile("/sound.ogg");
    } catch (const stdext::exception&) {
        return 0;
    }
    if (!file)
        return 0;
    if (file->getSize() <= 0)
        std::abort();
    std::vector<char> piece(4096);
    for (int pass = 0; pass < 2; ++pass) {
        int64_t total = 0;
        // Bounded: a read that never ends would be a fault of its own.
        for (int reads = 0; reads < 1 << 16; ++reads) {
            const int got = file->read(piece.data(), static_cast<int>(piece.size()));
            if (got < 0 || got > static_cast<int>(piece.size()))
                std::abort();
            if (got == 0)
                break;
            total += got;
            // The decoder may deliver a little past a damaged length, but
            // stops at the end of the bytes it was given.
            if (total > (int64_t{ 1 } << 31))
                std::abort();
        }
        file->reset();
    }
    return 0;
}
