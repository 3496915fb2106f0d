#include "graphics/text/fontmanager.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/threadpool.h"
#include "app/stdext/string.h"
#include "graphics/text/ttfloader.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"
#include "resources/resourcemanager.h"

#include <algorithm>
#include <exception>

FontManager g_fonts;

namespace {

TTFOptions readTTFOptions(const KVMLNodePtr& fontNode, const std::string& name)
{
    TTFOptions options;
    options.size = fontNode->valueAt<int>("size", 12);
    options.strokeWidth = std::max(0, fontNode->valueAt<int>("stroke-width", 0));
    options.strokeColor = fontNode->valueAt<Color>("stroke-color", options.strokeColor);
    options.antialias = fontNode->valueAt<bool>("antialias", true);
    bool recognized = true;
    options.hinting = TTFLoader::parseHinting(fontNode->valueAt<std::string>("hinting", "normal"), &recognized);
    if (!recognized)
        g_logger.warning("font '{}': unknown hinting, using normal", name);
    return options;
}

}

void FontManager::terminate()
{
    clearFonts();
    TTFLoader::terminate();
}

void FontManager::clearFonts()
{
    // Renderings still under way belong to fonts that are gone.
    ++m_refreshGeneration;
    m_fonts.clear();
    m_ttfSources.clear();
    m_defaultFont.reset();
    m_defaultWidgetFont.reset();
}

bool FontManager::importFontWithSize(const std::string& fileName, int size)
{
    const bool trueType = (fileName.find(".ttf") != std::string::npos || fileName.find(".otf") != std::string::npos) &&
                          fileName.find(".kvfont") == std::string::npos;
    if (trueType)
        return !importTTF(fileName, size, 0, TTFOptions().strokeColor).empty();

    const std::string path = g_resources.guessFilePath(fileName, "kvfont");
    try {
        const KVMLNodePtr fontNode = KVMLDocument::parse(path)->at("Font");
        const std::string name = fontNode->at("name")->value<std::string>();
        const bool makeDefault = fontNode->valueAt<bool>("default", false);
        const bool makeWidgetDefault = fontNode->valueAt<bool>("widget-default", false);

        BitmapFontPtr font;
        if (const KVMLNodePtr ttfNode = fontNode->get("ttf")) {
            const TTFOptions options = readTTFOptions(fontNode, name);
            const std::string ttfFile = stdext::resolve_path(ttfNode->value<std::string>(), ttfNode->source());
            font = TTFLoader::load(ttfFile, options, name);
            if (!font) {
                g_logger.error("Unable to load font '{}' from {}", name, ttfNode->value<std::string>());
                return false;
            }
            registerTTFSource(font, ttfFile, options);
        } else {
            font = std::make_shared<BitmapFont>(name);
            font->load(fontNode);
        }
        addFont(font);

        if (!m_defaultFont || makeDefault)
            m_defaultFont = font;
        else if (!m_defaultWidgetFont || makeWidgetDefault)
            m_defaultWidgetFont = font;
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Unable to load font from file '{}': {}", path, e.what());
        return false;
    }
}

std::string FontManager::importTTF(const std::string& fileName, int size, std::string_view options)
{
    TTFOptions parsed;
    parsed.size = size > 0 ? size : 12;
    TTFLoader::parseOptions(options, parsed);
    return importTTF(fileName, parsed, {});
}

std::string FontManager::importTTF(const std::string& fileName, const TTFOptions& options, const std::string& fontName)
{
    try {
        const BitmapFontPtr font = TTFLoader::load(fileName, options, fontName);
        if (!font) {
            g_logger.error("Failed to load TTF font: {}", fileName);
            return {};
        }
        addFont(font);
        registerTTFSource(font, fileName, options);
        if (!m_defaultFont)
            m_defaultFont = font;
        return font->getName();
    } catch (const std::exception& e) {
        g_logger.error("Unable to load TTF font from file '{}': {}", fileName, e.what());
        return {};
    }
}

std::string FontManager::importTTF(const std::string& fileName, int size, int strokeWidth, const Color& strokeColor)
{
    TTFOptions options;
    options.size = size;
    options.strokeWidth = strokeWidth;
    options.strokeColor = strokeColor;
    return importTTF(fileName, options, {});
}

bool FontManager::fontExists(std::string_view name) const
{
    return static_cast<bool>(findFont(name));
}

BitmapFontPtr FontManager::getFont(std::string_view name) const
{
    if (BitmapFontPtr font = findFont(name))
        return font;
    g_logger.error("Font '{}' not found", name);
    return m_defaultFont;
}

std::vector<std::string> FontManager::getMissingGlyphs(std::string_view fontName, std::string_view text) const
{
    const BitmapFontPtr font = findFont(fontName);
    return font ? font->getMissingGlyphs(text) : std::vector<std::string>();
}

void FontManager::addFont(const BitmapFontPtr& font)
{
    std::erase_if(m_fonts, [&](const BitmapFontPtr& other) { return other->getName() == font->getName(); });
    m_fonts.push_back(font);
}

void FontManager::registerTTFSource(const BitmapFontPtr& font, const std::string& fileName, const TTFOptions& options)
{
    const auto it = std::find_if(m_ttfSources.begin(), m_ttfSources.end(),
                                 [&](const TTFSource& source) { return source.fontName == font->getName(); });
    if (it != m_ttfSources.end()) {
        it->fileName = fileName;
        it->options = options;
        return;
    }
    m_ttfSources.push_back({ font->getName(), fileName, options });
}

void FontManager::refreshTTFFonts()
{
    const int factor = TTFLoader::getScaleFactor();
    const uint64_t generation = ++m_refreshGeneration;
    std::vector<TTFSource> stale;
    for (const TTFSource& source : m_ttfSources) {
        if (!source.options.antialias)
            continue;
        const BitmapFontPtr font = findFont(source.fontName);
        if (font && font->getTextureScale() != factor)
            stale.push_back(source);
    }
    if (stale.empty())
        return;
    if (!g_threadPool) {
        for (const TTFSource& source : stale)
            adoptRendering(TTFLoader::load(source.fileName, source.options, source.fontName, factor), generation);
        return;
    }
    // A full interface holds dozens of fonts: rendering them here would
    // stall the frame. One background job renders them in turn and each is
    // swapped in, whole, on the script thread; a newer scale change or a
    // clear makes the job stop and its results count for nothing.
    g_threadPool->detach([stale = std::move(stale), factor, generation] {
        for (const TTFSource& source : stale) {
            if (g_fonts.m_refreshGeneration.load() != generation)
                return;
            BitmapFontPtr fresh = TTFLoader::load(source.fileName, source.options, source.fontName, factor);
            if (fresh)
                g_dispatcher.addEvent([fresh = std::move(fresh), generation] { g_fonts.adoptRendering(fresh, generation); });
        }
    });
}

void FontManager::adoptRendering(const BitmapFontPtr& fresh, uint64_t generation)
{
    if (!fresh || generation != m_refreshGeneration.load())
        return;
    const BitmapFontPtr font = findFont(fresh->getName());
    if (!font || font->getTextureScale() == fresh->getTextureScale())
        return;
    // Every holder of the font keeps its pointer and draws the new rendering.
    *font = std::move(*fresh);
}

BitmapFontPtr FontManager::findFont(std::string_view name) const
{
    const auto it = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const BitmapFontPtr& font) { return font->getName() == name; });
    return it != m_fonts.end() ? *it : nullptr;
}
