#pragma once

#include <cstdint>
#include <string>

// The values of "config.ini": atlas sizes, the default font names and
// whether a game login may go out unencrypted (never by default).
struct PublicConfig
{
    static constexpr uint16_t MinAtlasSize = 2048;

    uint16_t maxAtlasSize{ 8192 };
    int16_t mapAtlasSize{ 0 };
    int16_t foregroundAtlasSize{ 2048 };
    std::string widgetFont;
    std::string staticTextFont;
    std::string animatedTextFont;
    std::string creatureTextFont;
    std::string itemCountFont;
    bool allowUnencryptedLogin{ false };
};
