#pragma once

#include <physfs.h>

#include <cstdint>

// Reads size bytes, asking again while the file system answers in parts (an
// archive entry answers at most 1 GiB per call). Returns the bytes read;
// after a shortfall PhysFS's last error names the cause, "past end of file"
// when the file ended early. An error left over from an earlier call is
// cleared first, so it is never reported as this read's.
inline uint64_t physfsReadFully(PHYSFS_File* file, void* buffer, uint64_t size)
{
    PHYSFS_getLastErrorCode();
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size) {
        const PHYSFS_sint64 got = PHYSFS_readBytes(file, out + done, size - done);
        if (got < 0)
            return done;
        if (got == 0) {
            const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
            PHYSFS_setErrorCode(code == PHYSFS_ERR_OK ? PHYSFS_ERR_PAST_EOF : code);
            return done;
        }
        done += static_cast<uint64_t>(got);
    }
    return done;
}
