// Draws the updater window's pictures from their readable descriptions:
//   quennith-updaterart DESCRIPTION OUTPUT.png
// A description is a list of drawing commands on a grid of square cells
// (one line each, "#" starts a comment, colours are six hex digits):
//   canvas W H CHANNELS        size in pixels, 3 (RGB) or 4 (RGBA, starts transparent)
//   cell N                     a cell is N × N pixels
//   gradient ROW0 ROW1 TOP BOTTOM BANDS   full-width rows in flat colour bands
//   disc X Y R COLOUR          a filled circle, in cells
//   stars ROWS COUNT SEED COLOUR          single cells scattered above row ROWS
//   ridge BASE HEIGHT WAVE SEED COLOUR    a hill line from BASE up to HEIGHT cells, filled below
//   pines BASE SPACING HEIGHT SEED COLOUR trees standing on row BASE
//   glyph C / rows of . and X / end        the bitmap of character C
//   palette C COLOUR           a colour for picture rows
//   picture X Y / rows of palette characters (. is clear) / end
//   text X Y COLOUR TEXT...    glyphs one cell apart
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Colour
{
    uint8_t r = 0, g = 0, b = 0;
};

Colour parseColour(const std::string& text)
{
    if (text.size() != 6)
        throw std::runtime_error("colour '" + text + "' is not six hex digits");
    const unsigned long value = std::stoul(text, nullptr, 16);
    return { static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value) };
}

class Picture
{
public:
    void create(int width, int height, int channels)
    {
        if (width <= 0 || height <= 0 || (channels != 3 && channels != 4))
            throw std::runtime_error("bad canvas");
        m_width = width;
        m_height = height;
        m_channels = channels;
        m_pixels.assign(static_cast<size_t>(width) * height * channels, 0);
    }
    void setCell(int size) { m_cell = size > 0 ? size : 1; }
    int columns() const { return m_width / m_cell; }
    int rows() const { return m_height / m_cell; }

    void cell(int x, int y, Colour c)
    {
        for (int py = y * m_cell; py < (y + 1) * m_cell; ++py) {
            for (int px = x * m_cell; px < (x + 1) * m_cell; ++px) {
                if (px < 0 || py < 0 || px >= m_width || py >= m_height)
                    continue;
                uint8_t* p = &m_pixels[(static_cast<size_t>(py) * m_width + px) * m_channels];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                if (m_channels == 4)
                    p[3] = 255;
            }
        }
    }

    void write(const std::string& path) const
    {
        if (!stbi_write_png(path.c_str(), m_width, m_height, m_channels, m_pixels.data(), m_width * m_channels))
            throw std::runtime_error(path + ": cannot be written");
    }

private:
    int m_width = 0, m_height = 0, m_channels = 3, m_cell = 1;
    std::vector<uint8_t> m_pixels;
};

// A repeatable pseudo-random value in [0, 1) for a seed and a lattice point.
double hashUnit(uint32_t seed, int32_t i)
{
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(i) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / 16777216.0;
}

double smoothNoise(uint32_t seed, double x)
{
    const double cell = std::floor(x);
    const double t = x - cell;
    const double s = t * t * (3 - 2 * t);
    const auto i = static_cast<int32_t>(cell);
    return hashUnit(seed, i) * (1 - s) + hashUnit(seed, i + 1) * s;
}

Colour mix(Colour a, Colour b, double t)
{
    auto channel = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return { channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b) };
}

void draw(std::istream& in, Picture& picture)
{
    std::map<char, std::vector<std::string>> glyphs;
    std::map<char, Colour> palette;
    std::string line;
    auto readBlock = [&in]() {
        std::vector<std::string> rows;
        std::string row;
        while (std::getline(in, row)) {
            if (row.find_first_not_of(" \t") == std::string::npos)
                continue;
            row = row.substr(row.find_first_not_of(" \t"));
            if (row.rfind("end", 0) == 0)
                return rows;
            rows.push_back(row.substr(0, row.find_first_of(" \t#")));
        }
        throw std::runtime_error("a block has no 'end'");
    };

    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string command;
        if (!(words >> command))
            continue;
        if (command == "canvas") {
            int w = 0, h = 0, channels = 0;
            words >> w >> h >> channels;
            picture.create(w, h, channels);
        } else if (command == "cell") {
            int size = 1;
            words >> size;
            picture.setCell(size);
        } else if (command == "gradient") {
            int row0 = 0, row1 = 0, bands = 1;
            std::string top, bottom;
            words >> row0 >> row1 >> top >> bottom >> bands;
            const Colour a = parseColour(top), b = parseColour(bottom);
            for (int y = row0; y <= row1; ++y) {
                const double t = row1 > row0 ? double(y - row0) / (row1 - row0) : 0.0;
                const double banded = bands > 1 ? std::floor(t * bands) / (bands - 1) : 0.0;
                const Colour c = mix(a, b, banded > 1 ? 1 : banded);
                for (int x = 0; x < picture.columns(); ++x)
                    picture.cell(x, y, c);
            }
        } else if (command == "disc") {
            double cx = 0, cy = 0, r = 0;
            std::string colour;
            words >> cx >> cy >> r >> colour;
            const Colour c = parseColour(colour);
            for (int y = int(cy - r); y <= int(cy + r); ++y)
                for (int x = int(cx - r); x <= int(cx + r); ++x)
                    if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                        picture.cell(x, y, c);
        } else if (command == "stars") {
            int rows = 0, count = 0;
            uint32_t seed = 0;
            std::string colour;
            words >> rows >> count >> seed >> colour;
            const Colour c = parseColour(colour);
            for (int n = 0; n < count; ++n)
                picture.cell(int(hashUnit(seed, 2 * n) * picture.columns()), int(hashUnit(seed, 2 * n + 1) * rows), c);
        } else if (command == "ridge") {
            int base = 0, height = 0;
            double wave = 1;
            uint32_t seed = 0;
            std::string colour;
            words >> base >> height >> wave >> seed >> colour;
            const Colour c = parseColour(colour);
            for (int x = 0; x < picture.columns(); ++x) {
                const double n = smoothNoise(seed, x / wave) * 0.7 + smoothNoise(seed + 1, x / (wave / 3)) * 0.3;
                for (int y = base - int(std::lround(n * height)); y < picture.rows(); ++y)
                    picture.cell(x, y, c);
            }
        } else if (command == "pines") {
            int base = 0, spacing = 1, height = 0;
            uint32_t seed = 0;
            std::string colour;
            words >> base >> spacing >> height >> seed >> colour;
            const Colour c = parseColour(colour);
            for (int n = 0; n * spacing < picture.columns(); ++n) {
                const int x = n * spacing + int(hashUnit(seed, n) * spacing / 2);
                const int h = height - int(hashUnit(seed + 7, n) * height / 3);
                for (int k = 0; k < h; ++k) {
                    const int half = (h - k) / 3;
                    for (int dx = -half; dx <= half; ++dx)
                        picture.cell(x + dx, base - k, c);
                }
            }
        } else if (command == "glyph") {
            std::string name;
            words >> name;
            glyphs[name.empty() ? ' ' : name[0]] = readBlock();
        } else if (command == "palette") {
            std::string name, colour;
            words >> name >> colour;
            palette[name.at(0)] = parseColour(colour);
        } else if (command == "picture") {
            int x0 = 0, y0 = 0;
            words >> x0 >> y0;
            const auto rows = readBlock();
            for (size_t y = 0; y < rows.size(); ++y)
                for (size_t x = 0; x < rows[y].size(); ++x)
                    if (rows[y][x] != '.')
                        picture.cell(x0 + int(x), y0 + int(y), palette.at(rows[y][x]));
        } else if (command == "text") {
            int x = 0, y = 0;
            std::string colour, text;
            words >> x >> y >> colour;
            std::getline(words >> std::ws, text);
            const Colour c = parseColour(colour);
            for (const char ch : text) {
                if (ch == '_') { // a blank of glyph width
                    x += 4;
                    continue;
                }
                const auto found = glyphs.find(ch);
                if (found == glyphs.end())
                    throw std::runtime_error(std::string("no glyph for '") + ch + "'");
                size_t width = 0;
                for (size_t row = 0; row < found->second.size(); ++row) {
                    width = std::max(width, found->second[row].size());
                    for (size_t col = 0; col < found->second[row].size(); ++col)
                        if (found->second[row][col] == 'X')
                            picture.cell(x + int(col), y + int(row), c);
                }
                x += int(width) + 1;
            }
        } else {
            throw std::runtime_error("unknown command '" + command + "'");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quennith-updaterart DESCRIPTION OUTPUT.png\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in)
            throw std::runtime_error(std::string(argv[1]) + ": cannot be read");
        Picture picture;
        draw(in, picture);
        const std::string output = argv[2];
        const std::string aside = output + ".part";
        picture.write(aside);
        if (std::rename(aside.c_str(), output.c_str()) != 0)
            throw std::runtime_error(output + ": cannot be written");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quennith-updaterart: %s\n", error.what());
        return 1;
    }
    return 0;
}
