#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

// Components are floats in 0..1; the packed form caches them with red in
// the low byte, each component times 255 truncated.
class Color
{
public:
    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
        update();
    }
    // Byte components, 0..255.
    constexpr Color(int red, int green, int blue, int alpha = 0xFF)
        : Color(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0), static_cast<float>(blue / 255.0),
                static_cast<float>(alpha / 255.0))
    {
    }
    constexpr explicit Color(uint32_t rgba)
        : Color(static_cast<int>(rgba & 0xFF), static_cast<int>(rgba >> 8 & 0xFF),
                static_cast<int>(rgba >> 16 & 0xFF), static_cast<int>(rgba >> 24 & 0xFF))
    {
    }
    // A text that is not a colour gives opaque white.
    explicit Color(std::string_view text);
    explicit Color(const std::string& text) : Color(std::string_view(text)) {}
    explicit Color(const char* text) : Color(std::string_view(text)) {}

    constexpr float rF() const { return m_red; }
    constexpr float gF() const { return m_green; }
    constexpr float bF() const { return m_blue; }
    constexpr float aF() const { return m_alpha; }
    constexpr uint8_t r() const { return m_rgba & 0xFF; }
    constexpr uint8_t g() const { return m_rgba >> 8 & 0xFF; }
    constexpr uint8_t b() const { return m_rgba >> 16 & 0xFF; }
    constexpr uint8_t a() const { return m_rgba >> 24 & 0xFF; }
    constexpr uint32_t rgba() const { return m_rgba; }

    void setRed(float red);
    void setGreen(float green);
    void setBlue(float blue);
    void setAlpha(float alpha);
    void setRGBA(uint32_t rgba) { *this = Color(rgba); }

    constexpr void update()
    {
        m_rgba = toByte(m_red) | toByte(m_green) << 8 | toByte(m_blue) << 16 | toByte(m_alpha) << 24;
    }

    // "#rrggbbaa", lower case.
    std::string toString() const;

    // Reads one colour text at the start of text. Returns nothing (consumed
    // 0) when the text is no colour; malformed numbers inside a recognised
    // form throw (string_error, std::invalid_argument, std::out_of_range).
    static std::optional<Color> read(std::string_view text, size_t& consumed);

    constexpr bool operator==(const Color& other) const { return m_rgba == other.m_rgba; }

    static const Color alpha;
    static const Color black;
    static const Color white;
    static const Color red;
    static const Color darkRed;
    static const Color green;
    static const Color darkGreen;
    static const Color blue;
    static const Color darkBlue;
    static const Color pink;
    static const Color darkPink;
    static const Color yellow;
    static const Color darkYellow;
    static const Color teal;
    static const Color darkTeal;
    static const Color gray;
    static const Color darkGray;
    static const Color lightGray;
    static const Color orange;

private:
    // Truncated toward zero, then cut to the low 8 bits.
    static constexpr uint32_t toByte(float component)
    {
        const float scaled = component * 255.0f;
        if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
            return scaled > 0 ? 0xFF : 0;
        return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFF;
    }

    float m_red{ 1.0f };
    float m_green{ 1.0f };
    float m_blue{ 1.0f };
    float m_alpha{ 1.0f };
    uint32_t m_rgba{ 0xFFFFFFFF };
};

inline constexpr Color Color::alpha{ 0x00000000u };
inline constexpr Color Color::black{ 0xFF000000u };
inline constexpr Color Color::white{ 0xFFFFFFFFu };
inline constexpr Color Color::red{ 0xFF0000FFu };
inline constexpr Color Color::darkRed{ 0xFF000080u };
inline constexpr Color Color::green{ 0xFF00FF00u };
inline constexpr Color Color::darkGreen{ 0xFF008000u };
inline constexpr Color Color::blue{ 0xFFFF0000u };
inline constexpr Color Color::darkBlue{ 0xFF800000u };
inline constexpr Color Color::pink{ 0xFFFF00FFu };
inline constexpr Color Color::darkPink{ 0xFF800080u };
inline constexpr Color Color::yellow{ 0xFF00FFFFu };
inline constexpr Color Color::darkYellow{ 0xFF008080u };
inline constexpr Color Color::teal{ 0xFFFFFF00u };
inline constexpr Color Color::darkTeal{ 0xFF808000u };
inline constexpr Color Color::gray{ 0xFFA0A0A0u };
inline constexpr Color Color::darkGray{ 0xFF808080u };
inline constexpr Color Color::lightGray{ 0xFFC0C0C0u };
inline constexpr Color Color::orange{ 0xFF008CFFu };

std::ostream& operator<<(std::ostream& out, const Color& color);
// On a text that is no colour the stream is set back to where it began and
// the colour is left unchanged.
std::istream& operator>>(std::istream& in, Color& color);
