#pragma once

#include <cstdint>
#include <string>

// How a race looks, as the static data gives it; the game model makes its
// outfit of it where a race is handed on.
struct RaceLook
{
    bool operator==(const RaceLook&) const = default;

    uint8_t category{ 4 };
    uint16_t type{ 0 };
    uint16_t auxType{ 0 };
    uint8_t addons{ 0 };
    uint8_t head{ 0 };
    uint8_t body{ 0 };
    uint8_t legs{ 0 };
    uint8_t feet{ 0 };
};

// One bestiary race of the static data.
struct RaceType
{
    uint32_t raceId{ 0 };
    uint32_t category{ 0 };
    std::string name;
    RaceLook outfit;
    bool hasCategory{ false };
    bool boss{ false };
};
