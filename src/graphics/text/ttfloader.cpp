#include "graphics/text/ttfloader.h"

#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "graphics/textures/imagelimits.h"
#include "graphics/text/ttffontbuilder.h"
#include "graphics/text/ttfrasterizer.h"
#include "resources/resourcemanager.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

namespace {

FT_Library g_library = nullptr;
std::atomic<bool> g_initialized{ false };
// The library handle serves one face at a time; background re-renders of
// the fonts share it with the script thread.
std::mutex g_libraryMutex;

// A decimal integer of the characters "-0123456789", "-" only first; the
// default for anything else. An empty value reads 0.
int parseInteger(std::string_view value, int def)
{
    if (value.empty())
        return 0;
    const size_t digits = value.front() == '-' ? 1 : 0;
    if (digits == value.size() || value.find_first_not_of("0123456789", digits) != std::string_view::npos)
        return def;
    long long result = 0;
    for (size_t i = digits; i < value.size(); ++i) {
        result = result * 10 + (value[i] - '0');
        if (result > 1'000'000'000LL)
            return def;
    }
    return static_cast<int>(digits ? -result : result);
}

bool parseBool(std::string_view value)
{
    return !(value == "false" || value == "0" || value == "off" || value == "no");
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string withExtension(const std::string& fileName)
{
    const std::string lower = lowerCase(fileName);
    if (lower.size() > 3 && (lower.ends_with(".ttf") || lower.ends_with(".otf")))
        return fileName;
    return fileName + ".ttf";
}

int colorByte(float component)
{
    return static_cast<int>(component * 255.0f) & 0xFF;
}

// One glyph image stays within the pixels of one texture.
const int MaxGlyphSide = static_cast<int>(std::sqrt(static_cast<double>(ImageLimits::MaxPixels)));

// Our own rendering: only the driver's side limit applies.
bool fitsTexture(const Size& size)
{
    return size.width <= ImageLimits::maxSide() && size.height <= ImageLimits::maxSide() &&
           static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height) <= ImageLimits::MaxPixels;
}

BitmapFontPtr loadFont(const std::string& fileName, const TTFOptions& options, const std::string& fontName, int scaleFactor)
{
    // FreeType takes the size unsigned: a negative one would be enormous.
    if (options.size < 1) {
        g_logger.error("TTF font size below 1: " + fileName);
        return nullptr;
    }
    std::string path;
    for (const std::string& candidate : TTFLoader::candidatePaths(fileName)) {
        if (g_resources.fileExists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.empty()) {
        g_logger.error("TTF font file not found: {} (searched in /data/fonts/ and other locations)", fileName);
        return nullptr;
    }
    const std::string bytes = g_resources.readFileContents(path);
    if (bytes.empty()) {
        g_logger.error("Failed to read TTF file: " + fileName);
        return nullptr;
    }

    TTFRasterizer rasterizer(g_library, options);
    if (!rasterizer.openFace(bytes)) {
        g_logger.error("Failed to load TTF font: " + fileName);
        return nullptr;
    }
    if (!rasterizer.setPixelSize(options.size)) {
        g_logger.error("Failed to set font size: " + fileName);
        return nullptr;
    }
    auto font = std::make_shared<BitmapFont>(fontName.empty() ? TTFLoader::makeFontKey(fileName, options) : fontName);

    // A negative stroke is none; kept at 0 so that doubling it cannot overflow.
    int strokeWidth = std::max(0, options.strokeWidth);
    if (strokeWidth > 0 && !rasterizer.createStroker(strokeWidth)) {
        g_logger.error("Failed to create FreeType stroker");
        strokeWidth = 0;
    }
    // Glyphs must fit the texture limits; a doubled rendering that does
    // not falls back to the plain one.
    const int extent = std::max(options.size, options.strokeWidth);
    if (extent > MaxGlyphSide) {
        g_logger.error("TTF font too large for a texture: " + fileName);
        return nullptr;
    }
    int factor = options.antialias ? std::clamp(scaleFactor, 1, 3) : 1;
    if (extent > MaxGlyphSide / factor)
        factor = 1;

    GlyphList glyphs = rasterizer.render(options.size, strokeWidth);
    if (rasterizer.tooLarge()) {
        g_logger.error("TTF font too large for a texture: " + fileName);
        return nullptr;
    }
    const TTFRasterizer::VerticalMetrics vertical = rasterizer.verticalMetrics();
    const ttffontbuilder::Metrics metrics = ttffontbuilder::measure(glyphs, vertical.ascender, vertical.height);
    if (factor > 1) {
        // Only the bitmaps come from the scaled rendering: its advances are
        // factor times too wide and its hinting differs.
        const GlyphList scaled = rasterizer.render(options.size * factor, strokeWidth * factor);
        const bool same = !scaled.empty() && std::equal(scaled.begin(), scaled.end(), glyphs.begin(), glyphs.end(),
                                                        [](const GlyphBitmap& a, const GlyphBitmap& b) { return a.index == b.index; });
        if (same && fitsTexture(ttffontbuilder::textureSize(scaled, metrics, factor, &glyphs))) {
            ttffontbuilder::build(*font, scaled, metrics, factor, options, &glyphs);
            return font;
        }
    }
    if (!fitsTexture(ttffontbuilder::textureSize(glyphs, metrics, 1))) {
        g_logger.error("TTF font too large for a texture: " + fileName);
        return nullptr;
    }
    ttffontbuilder::build(*font, glyphs, metrics, 1, options);
    return font;
}

}

void TTFLoader::init()
{
    std::lock_guard lock(g_libraryMutex);
    if (g_initialized.load())
        return;
    if (FT_Init_FreeType(&g_library) != 0) {
        g_library = nullptr;
        g_logger.error("Failed to initialize FreeType library");
        return;
    }
    g_initialized.store(true);
}

void TTFLoader::terminate()
{
    std::lock_guard lock(g_libraryMutex);
    if (!g_initialized.load())
        return;
    FT_Done_FreeType(g_library);
    g_library = nullptr;
    g_initialized.store(false);
}

bool TTFLoader::isInitialized()
{
    return g_initialized.load();
}

void TTFLoader::parseOptions(std::string_view text, TTFOptions& options)
{
    constexpr std::string_view Blanks = " \t\r\n\f\v";
    size_t pos = 0;
    while ((pos = text.find_first_not_of(Blanks, pos)) != std::string_view::npos) {
        const size_t end = std::min(text.find_first_of(Blanks, pos), text.size());
        const std::string_view token = text.substr(pos, end - pos);
        pos = end;
        const size_t equals = token.find('=');
        if (equals == std::string_view::npos) {
            g_logger.warning("TTF option '{}' ignored (expected key=value)", token);
            continue;
        }
        const std::string_view key = token.substr(0, equals);
        const std::string_view value = token.substr(equals + 1);
        if (key == "size") {
            options.size = std::max(1, parseInteger(value, options.size));
        } else if (key == "stroke-width") {
            options.strokeWidth = std::max(0, parseInteger(value, 0));
        } else if (key == "stroke-color") {
            options.strokeColor = Color(value);
        } else if (key == "antialias") {
            options.antialias = parseBool(value);
        } else if (key == "hinting") {
            bool recognized = true;
            options.hinting = parseHinting(value, &recognized);
            if (!recognized)
                g_logger.warning("TTF hinting '{}' unknown, using normal", value);
        } else {
            g_logger.warning("TTF option '{}' unknown", key);
        }
    }
}

TTFHinting TTFLoader::parseHinting(std::string_view text, bool* recognized)
{
    if (recognized)
        *recognized = true;
    if (text == "none" || text == "off" || text == "false")
        return TTFHinting::None;
    if (text == "light")
        return TTFHinting::Light;
    if (text == "normal" || text == "full" || text == "true")
        return TTFHinting::Normal;
    if (recognized)
        *recognized = false;
    return TTFHinting::Normal;
}

std::string TTFLoader::makeFontKey(std::string_view name, const TTFOptions& options)
{
    std::string base(name);
    if (const size_t slash = base.find_last_of("/\\"); slash != std::string::npos)
        base = base.substr(slash + 1);
    if (const size_t dot = base.rfind('.'); dot != std::string::npos)
        base.resize(dot);

    std::string key = base + "_" + std::to_string(options.size);
    if (options.strokeWidth > 0) {
        const Color& c = options.strokeColor;
        char hex[9];
        std::snprintf(hex, sizeof(hex), "%02x%02x%02x%02x", colorByte(c.rF()), colorByte(c.gF()), colorByte(c.bF()), colorByte(c.aF()));
        key += "_s" + std::to_string(options.strokeWidth) + "_" + hex;
    }
    if (!options.antialias)
        key += "_mono";
    if (options.hinting == TTFHinting::None)
        key += "_hnone";
    else if (options.hinting == TTFHinting::Light)
        key += "_hlight";
    return key;
}

std::vector<std::string> TTFLoader::candidatePaths(const std::string& fileName)
{
    const std::string name = withExtension(fileName);
    if (name.starts_with('/'))
        return { name };
    return { name, "/data/fonts/ttf/" + name, "data/fonts/ttf/" + name };
}

BitmapFontPtr TTFLoader::load(const std::string& fileName, const TTFOptions& options, const std::string& fontName)
{
    return load(fileName, options, fontName, getScaleFactor());
}

BitmapFontPtr TTFLoader::load(const std::string& fileName, const TTFOptions& options, const std::string& fontName, int scaleFactor)
{
    std::lock_guard lock(g_libraryMutex);
    if (!g_initialized.load()) {
        g_logger.error("FreeType library not initialized. Call TTFLoader::init() first");
        return nullptr;
    }
    try {
        return loadFont(fileName, options, fontName, scaleFactor);
    } catch (const std::exception& e) {
        g_logger.error("Exception loading TTF font " + fileName + ": " + e.what());
        return nullptr;
    }
}

BitmapFontPtr TTFLoader::load(const std::string& fileName, int size, int strokeWidth, const Color& strokeColor)
{
    TTFOptions options;
    options.size = size;
    options.strokeWidth = strokeWidth;
    options.strokeColor = strokeColor;
    return load(fileName, options);
}

int TTFLoader::getScaleFactor()
{
    return scaleFactorFor(g_app.getHUDScale());
}

int TTFLoader::scaleFactorFor(float hudScale)
{
    return std::clamp(static_cast<int>(std::ceil(hudScale - 0.01f)), 1, 3);
}
