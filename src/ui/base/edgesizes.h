#pragma once

#include <cstdint>

// Four sides of a box, in the order CSS writes them.
struct EdgeSizes
{
    int32_t top{ 0 };
    int32_t right{ 0 };
    int32_t bottom{ 0 };
    int32_t left{ 0 };
};

struct EdgeFlags
{
    bool top{ false };
    bool bottom{ false };
    bool left{ false };
    bool right{ false };
};
