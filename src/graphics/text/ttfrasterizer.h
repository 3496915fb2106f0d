#pragma once

#include "graphics/text/ttfglyphs.h"
#include "graphics/text/ttfoptions.h"

#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StrokerRec_;

// One FreeType face opened from memory, with its stroker; both released
// with the object. Renders the glyph lists of a TrueType load.
class TTFRasterizer
{
public:
    struct VerticalMetrics
    {
        int ascender{ 0 }; // 26.6 units
        int height{ 0 };
    };

    TTFRasterizer(FT_LibraryRec_* library, const TTFOptions& options);
    ~TTFRasterizer();
    TTFRasterizer(const TTFRasterizer&) = delete;
    TTFRasterizer& operator=(const TTFRasterizer&) = delete;

    // The bytes must outlive the rasterizer.
    bool openFace(const std::string& bytes);
    bool setPixelSize(int size);
    // False when no stroker could be made; the font is then drawn without one.
    bool createStroker(int strokeWidth);
    bool hasStroker() const { return m_stroker != nullptr; }

    // Empty, with tooLarge() set, when the glyphs would need more pixels
    // than any texture may hold.
    GlyphList render(int pixelSize, int strokeWidth);
    bool tooLarge() const { return m_tooLarge; }
    VerticalMetrics verticalMetrics() const;

private:
    void setStrokerRadius(int strokeWidth);
    bool renderStroke(GlyphBitmap& glyph);

    FT_LibraryRec_* m_library;
    FT_FaceRec_* m_face{ nullptr };
    FT_StrokerRec_* m_stroker{ nullptr };
    int32_t m_loadFlags{ 0 };
    int m_renderMode{ 0 };
    bool m_tooLarge{ false };
};
