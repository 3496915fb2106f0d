#pragma once

#include "app/const.h"
#include "app/util/color.h"
#include "app/util/rect.h"
#include "graphics/painter/coordsbuffer.h"
#include "graphics/textures/texture.h"
#include "graphics/text/textglyphs.h"
#include "graphics/text/textwrapoptions.h"
#include "resources/kvml/declarations.h"

#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct AtlasRegion;

// A font whose glyphs are rects of one texture. Loaded once, then only read,
// by any number of threads: everything the text operations change lives in
// the calling thread's buffers.
class BitmapFont
{
public:
    static constexpr int GlyphCount = textglyphs::GlyphCount;
    using ColorRuns = std::vector<std::pair<int, Color>>;
    using RectPairs = std::vector<std::pair<Rect, Rect>>;
    using ColorBuffers = std::vector<std::pair<Color, CoordsBufferPtr>>;

    struct ThreadBuffers
    {
        std::vector<Point> positions{ Point() };
        std::vector<int> lineWidths{ 0 };
        std::vector<uint16_t> glyphCodes;
    };
    static ThreadBuffers& threadBuffers();

    explicit BitmapFont(std::string name) : m_name(std::move(name)) {}

    // Throws KVMLException on a missing or unconvertible key.
    void load(const KVMLNodePtr& fontNode);
    void resolveGlyphFallbacks();
    std::vector<std::string> getMissingGlyphs(std::string_view text) const;
    AtlasRegion* getAtlasRegion() const;

    void calculateGlyphsPositions(std::string_view text, Fw::AlignmentFlag align, std::vector<Point>& glyphsPositions,
                                  Size* textBoxSize = nullptr) const;
    Size calculateTextRectSize(std::string_view text) const;
    RectPairs getDrawTextCoords(std::string_view text, const Size& textBoxSize, Fw::AlignmentFlag align, const Rect& screenCoords,
                                const std::vector<Point>& glyphsPositions, bool codesDecoded = false) const;
    void fillTextCoords(const CoordsBufferPtr& coords, std::string_view text, const Size& textBoxSize, Fw::AlignmentFlag align,
                        const Rect& screenCoords, const std::vector<Point>& glyphsPositions) const;
    void fillTextColorCoords(ColorBuffers& colorCoords, std::string_view text, const ColorRuns& textColors, const Size& textBoxSize,
                             Fw::AlignmentFlag align, const Rect& screenCoords, const std::vector<Point>& glyphsPositions) const;
    void drawText(std::string_view text, const Rect& screenCoords, const Color& color = Color(),
                  Fw::AlignmentFlag align = Fw::AlignTopLeft) const;

    // A copy with line feeds inserted so that no line is wider than width.
    std::string wrapText(std::string_view text, int width, const TextWrapOptions* options, ColorRuns* colors = nullptr) const;
    // The same into out, whose storage is reused; text must not alias it.
    void wrapTextInto(std::string_view text, int width, const TextWrapOptions* options, std::string& out,
                      ColorRuns* colors = nullptr) const;
    // Every run that starts after position moves by count.
    static void shiftColorPositions(ColorRuns* colors, int position, int count);

    const std::string& getName() const { return m_name; }
    int getGlyphHeight() const { return m_glyphHeight; }
    int getFirstGlyph() const { return m_firstGlyph; }
    int getYOffset() const { return m_yOffset; }
    int getTextureScale() const { return m_textureScale; }
    const Size& getGlyphSpacing() const { return m_glyphSpacing; }
    const TexturePtr& getTexture() const { return m_texture; }
    bool isIntegerScale() const { return m_integerScale; }
    const Rect& getGlyphTextureCoords(int glyph) const { return m_glyphsTextureCoords[glyph]; }
    const Size& getGlyphSize(int glyph) const { return m_glyphsSize[glyph]; }
    const Point& getGlyphOffset(int glyph) const { return m_glyphsOffset[glyph]; }
    int getGlyphAdvance(int glyph) const { return m_glyphsAdvance[glyph]; }
    bool isGlyphPresent(int glyph) const { return m_glyphsPresent.test(glyph); }

    // Filled by loaders and test fixtures.
    void setGlyphHeight(int height) { m_glyphHeight = height; }
    void setFirstGlyph(int firstGlyph) { m_firstGlyph = firstGlyph; }
    void setYOffset(int yOffset) { m_yOffset = yOffset; }
    void setTextureScale(int scale) { m_textureScale = scale; }
    void setGlyphSpacing(const Size& spacing) { m_glyphSpacing = spacing; }
    void setTexture(const TexturePtr& texture) { m_texture = texture; }
    void setIntegerScale(bool integerScale) { m_integerScale = integerScale; }
    void setGlyph(int glyph, const Rect& textureCoords, const Size& size, const Point& offset, int advance, bool present);
    void setGlyphTextureCoords(int glyph, const Rect& coords) { m_glyphsTextureCoords[glyph] = coords; }
    void setGlyphSize(int glyph, const Size& size) { m_glyphsSize[glyph] = size; }
    void setGlyphOffset(int glyph, const Point& offset) { m_glyphsOffset[glyph] = offset; }
    void setGlyphAdvance(int glyph, int advance) { m_glyphsAdvance[glyph] = advance; }
    void setGlyphPresent(int glyph, bool present) { m_glyphsPresent.set(glyph, present); }

private:
    using Cells = std::array<int, GlyphCount>;

    void measureGlyphWidths(const ImagePtr& image, const Cells& cells, const Size& cellSize, int fixedWidth);
    int wrapWidth(int glyph) const;
    void copyGlyph(int to, int from);
    void takeQuestionMark(int glyph);
    template<typename Emit>
    void forEachGlyphRect(std::string_view text, const Size& textBoxSize, Fw::AlignmentFlag align, const Rect& screenCoords,
                          const std::vector<Point>& glyphsPositions, bool decode, Emit&& emit) const;

    std::string m_name;
    int m_glyphHeight{ 0 };
    int m_firstGlyph{ 0 };
    int m_yOffset{ 0 };
    int m_textureScale{ 1 };
    Size m_glyphSpacing{ -1, -1 };
    TexturePtr m_texture;
    bool m_integerScale{ true };
    std::array<Rect, GlyphCount> m_glyphsTextureCoords{};
    std::array<Size, GlyphCount> m_glyphsSize;
    std::array<Point, GlyphCount> m_glyphsOffset{};
    std::array<int, GlyphCount> m_glyphsAdvance{};
    std::bitset<GlyphCount> m_glyphsPresent;
};

using BitmapFontPtr = std::shared_ptr<BitmapFont>;
