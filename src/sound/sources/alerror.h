#pragma once

#include <AL/al.h>

#include <string>

// The library's text for an error code; empty where it has none (no context).
inline std::string alErrorText(ALenum error)
{
    const ALchar* text = alGetString(error);
    return text ? text : "";
}
