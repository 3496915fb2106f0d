#pragma once

#include <physfs.h>

#include <string>

// PhysFS keeps one last error per thread and clears it when asked.
inline std::string physfsErrorText(PHYSFS_ErrorCode fallback = PHYSFS_ERR_OK)
{
    PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    if (code == PHYSFS_ERR_OK)
        code = fallback;
    const char* text = PHYSFS_getErrorByCode(code);
    return text ? text : "";
}
