#pragma once

#include <cstdint>

// One revealed gem of the wheel window. Bonuses its type does not carry stay 0.
struct WheelGemData
{
    uint16_t gemID{ 0 };
    uint8_t locked{ 0 };
    uint8_t gemDomain{ 0 };
    uint8_t gemType{ 0 };
    uint8_t lesserBonus{ 0 };
    uint8_t regularBonus{ 0 };
    uint8_t supremeBonus{ 0 };
};

// Its script table; `locked` is a number, as the server sends it.
int push_luavalue(const WheelGemData& gem);
