#include "game/base/outfit.h"

#include <array>

namespace {

// 7 rows of 19: a grey, then once round the colour wheel; pale to saturated to dark.
constexpr std::array<uint32_t, Outfit::ColorCount> OutfitColors{
    0xFFFFFF, 0xFFD4BF, 0xFFE9BF, 0xFFFFBF, 0xE9FFBF, 0xD4FFBF, 0xBFFFBF, 0xBFFFD4, 0xBFFFE9, 0xBFFFFF, 0xBFE9FF, 0xBFD4FF, 0xBFBFFF, 0xD4BFFF, 0xE9BFFF, 0xFFBFFF, 0xFFBFE9, 0xFFBFD4, 0xFFBFBF,
    0xDADADA, 0xBF9F8F, 0xBFAF8F, 0xBFBF8F, 0xAFBF8F, 0x9FBF8F, 0x8FBF8F, 0x8FBF9F, 0x8FBFAF, 0x8FBFBF, 0x8FAFBF, 0x8F9FBF, 0x8F8FBF, 0x9F8FBF, 0xAF8FBF, 0xBF8FBF, 0xBF8FAF, 0xBF8F9F, 0xBF8F8F,
    0xB6B6B6, 0xBF7F5F, 0xBF9F5F, 0xBFBF5F, 0x9FBF5F, 0x7FBF5F, 0x5FBF5F, 0x5FBF7F, 0x5FBF9F, 0x5FBFBF, 0x5F9FBF, 0x5F7FBF, 0x5F5FBF, 0x7F5FBF, 0x9F5FBF, 0xBF5FBF, 0xBF5F9F, 0xBF5F7F, 0xBF5F5F,
    0x919191, 0xBF6A3F, 0xBF943F, 0xBFBF3F, 0x94BF3F, 0x6ABF3F, 0x3FBF3F, 0x3FBF6A, 0x3FBF94, 0x3FBFBF, 0x3F94BF, 0x3F6ABF, 0x3F3FBF, 0x6A3FBF, 0x943FBF, 0xBF3FBF, 0xBF3F94, 0xBF3F6A, 0xBF3F3F,
    0x6D6D6D, 0xFF5500, 0xFFAA00, 0xFFFF00, 0xA9FF00, 0x54FF00, 0x00FF00, 0x00FF55, 0x00FFAA, 0x00FFFF, 0x00A9FF, 0x0055FF, 0x0000FF, 0x5400FF, 0xAA00FF, 0xFF00FF, 0xFF00A9, 0xFF0055, 0xFF0000,
    0x484848, 0xBF3F00, 0xBF7F00, 0xBFBF00, 0x7FBF00, 0x3FBF00, 0x00BF00, 0x00BF3F, 0x00BF7F, 0x00BFBF, 0x007FBF, 0x003FBF, 0x0000BF, 0x3F00BF, 0x7F00BF, 0xBF00BF, 0xBF007F, 0xBF003F, 0xBF0000,
    0x242424, 0x7F2A00, 0x7F5500, 0x7F7F00, 0x547F00, 0x2A7F00, 0x007F00, 0x007F2A, 0x007F55, 0x007F7F, 0x00547F, 0x002A7F, 0x00007F, 0x2A007F, 0x55007F, 0x7F007F, 0x7F0054, 0x7F002A, 0x7F0000,
};

} // namespace

Color getOutfitColor(int index)
{
    if (index < 0 || index >= Outfit::ColorCount)
        return Color::white;
    const uint32_t rgb = OutfitColors[static_cast<size_t>(index)];
    return Color(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
}

void Outfit::setHead(uint8_t index)
{
    if (index == m_head)
        return;
    m_head = index;
    m_headColor = getOutfitColor(index);
}

void Outfit::setBody(uint8_t index)
{
    if (index == m_body)
        return;
    m_body = index;
    m_bodyColor = getOutfitColor(index);
}

void Outfit::setLegs(uint8_t index)
{
    if (index == m_legs)
        return;
    m_legs = index;
    m_legsColor = getOutfitColor(index);
}

void Outfit::setFeet(uint8_t index)
{
    if (index == m_feet)
        return;
    m_feet = index;
    m_feetColor = getOutfitColor(index);
}

void Outfit::resetToDefault()
{
    setHead(0);
    setBody(0);
    setLegs(0);
    setFeet(0);
    m_mount = 0;
    m_familiar = 0;
    m_wings = 0;
    m_aura = 0;
    m_effect = 0;
    m_shader = "Outfit - Default";
}

bool Outfit::operator==(const Outfit& other) const
{
    return m_category == other.m_category && m_type == other.m_type && m_auxType == other.m_auxType && m_mount == other.m_mount
           && m_familiar == other.m_familiar && m_wings == other.m_wings && m_aura == other.m_aura && m_effect == other.m_effect
           && m_head == other.m_head && m_body == other.m_body && m_legs == other.m_legs && m_feet == other.m_feet
           && m_addons == other.m_addons && m_shader == other.m_shader;
}
