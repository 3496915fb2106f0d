#pragma once

#include <cstdint>

// One revealed gem of the wheel window. Bonuses its type does not carry stay 0.
struct WheelGemData
{
    bool operator==(const WheelGemData&) const = default;

    uint16_t gemID{ 0 };
    uint8_t locked{ 0 };
    uint8_t gemDomain{ 0 };
    uint8_t gemType{ 0 };
    uint8_t lesserBonus{ 0 };
    uint8_t regularBonus{ 0 };
    uint8_t supremeBonus{ 0 };
};

// Its script table; `locked` is a number, as the server sends it. The read
// takes the same seven keys, what is missing or no number as 0; false for a
// value that is no table, which leaves the gem.
int push_luavalue(const WheelGemData& gem);
bool luavalue_cast(int index, WheelGemData& out);
