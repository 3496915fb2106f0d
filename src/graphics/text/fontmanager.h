#pragma once

#include "graphics/text/bitmapfont.h"
#include "graphics/text/ttfoptions.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How a font made from a TrueType file was made, to render it again.
struct TTFSource
{
    std::string fontName;
    std::string fileName;
    TTFOptions options;
};

// Every font of the client by name, and the two default fonts. Used on the
// script thread only.
class FontManager
{
public:
    void terminate();
    void clearFonts();

    bool importFont(const std::string& fileName) { return importFontWithSize(fileName, 12); }
    bool importFontWithSize(const std::string& fileName, int size);
    // The registered name, or empty on failure.
    std::string importTTF(const std::string& fileName, int size, std::string_view options);
    std::string importTTF(const std::string& fileName, const TTFOptions& options, const std::string& fontName);
    std::string importTTF(const std::string& fileName, int size, int strokeWidth, const Color& strokeColor);

    bool fontExists(std::string_view name) const;
    // Falls back to the default font (maybe empty) with an error line.
    BitmapFontPtr getFont(std::string_view name) const;
    std::vector<std::string> getMissingGlyphs(std::string_view fontName, std::string_view text) const;

    void addFont(const BitmapFontPtr& font);
    void registerTTFSource(const BitmapFontPtr& font, const std::string& fileName, const TTFOptions& options);
    // Renders the antialiased TrueType fonts again for the current HUD
    // scale on the worker pool; each font takes its new rendering in place
    // on the script thread when it is ready.
    void refreshTTFFonts();

    const BitmapFontPtr& getDefaultFont() const { return m_defaultFont; }
    const BitmapFontPtr& getDefaultWidgetFont() const { return m_defaultWidgetFont; }
    void setDefaultWidgetFont(const BitmapFontPtr& font) { m_defaultWidgetFont = font; }
    const std::vector<BitmapFontPtr>& getFonts() const { return m_fonts; }
    const std::vector<TTFSource>& getTTFSources() const { return m_ttfSources; }

private:
    BitmapFontPtr findFont(std::string_view name) const;
    void adoptRendering(const BitmapFontPtr& fresh, uint64_t generation);

    std::atomic<uint64_t> m_refreshGeneration{ 0 };
    std::vector<TTFSource> m_ttfSources;
    std::vector<BitmapFontPtr> m_fonts;
    BitmapFontPtr m_defaultFont;
    BitmapFontPtr m_defaultWidgetFont;
};

extern FontManager g_fonts;
