#include "game/base/gameconfig.h"

#include "app/core/logger.h"
#include "app/stdext/string.h"
#include "graphics/text/fontmanager.h"
#include "net/gamehook.h"
#include "resources/config/configmanager.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"
#include "resources/resourcemanager.h"

#include <charconv>
#include <exception>

GameConfig g_gameConfig;

namespace {

// Widths wrap as the integer value of the node does.
uint8_t readU8(const KVMLNode& node)
{
    return static_cast<uint8_t>(node.value<int>());
}

uint16_t readU16(const KVMLNode& node)
{
    return static_cast<uint16_t>(node.value<int>());
}

std::optional<int> readDecimal(std::string text)
{
    stdext::trim(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<Color> readWholeColor(std::string text)
{
    stdext::trim(text);
    try {
        size_t consumed = 0;
        const auto color = Color::read(text, consumed);
        if (color && consumed == text.size())
            return color;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A "file|size[|stroke width[|stroke colour]]" descriptor becomes the name of
// the font it loads; any other name stays as it is.
void resolveDescriptor(std::string& name)
{
    if (name.find('|') == std::string::npos)
        return;
    const auto fields = stdext::split(name, "|");
    if (fields.size() < 2)
        return;
    const auto size = readDecimal(fields[1]);
    if (!size) {
        g_logger.error("Invalid TTF size in font descriptor: {}", name);
        return;
    }
    if (*size < 1) {
        g_logger.error("TTF size must be > 0 in font descriptor: {}", name);
        return;
    }
    int strokeWidth = 0;
    if (fields.size() > 2)
        strokeWidth = std::max(readDecimal(fields[2]).value_or(0), 0);
    Color strokeColor = Color::black;
    if (fields.size() > 3) {
        if (const auto color = readWholeColor(fields[3])) {
            strokeColor = *color;
        } else {
            g_logger.error("Invalid stroke color in font descriptor: {}", name);
            strokeWidth = 0;
        }
    }
    std::string loaded = g_fonts.importTTF(fields[0], *size, strokeWidth, strokeColor);
    if (!loaded.empty())
        name = std::move(loaded);
}

void overrideIfSet(std::string& name, const std::string& replacement)
{
    if (!replacement.empty())
        name = replacement;
}

} // namespace

void GameConfig::init()
{
    const std::string file = g_resources.guessFilePath("/data/setup", "kvml");
    try {
        const auto document = KVMLDocument::parse(file);
        for (const auto& node : document->children()) {
            if (node->tag() == "game")
                readGame(*node);
            else if (node->tag() == "font")
                readFonts(*node);
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to read config kvml '{}': {}'", file, e.what());
    }
    applyIniFonts();
    g_gameHook.setSpriteSize(m_spriteSize);
}

void GameConfig::terminate()
{
    m_creatureTextFont.reset();
    m_animatedTextFont.reset();
    m_staticTextFont.reset();
    m_widgetTextFont.reset();
    m_itemCountFont.reset();
}

void GameConfig::loadFonts()
{
    for (std::string* name : { &m_creatureTextFontName, &m_animatedTextFontName, &m_staticTextFontName, &m_widgetTextFontName,
                               &m_itemCountFontName })
        resolveDescriptor(*name);

    m_creatureTextFont = g_fonts.getFont(m_creatureTextFontName);
    m_animatedTextFont = g_fonts.getFont(m_animatedTextFontName);
    m_staticTextFont = g_fonts.getFont(m_staticTextFontName);
    m_widgetTextFont = g_fonts.getFont(m_widgetTextFontName);
    m_itemCountFont = g_fonts.getFont(m_itemCountFontName);
    if (m_widgetTextFont)
        g_fonts.setDefaultWidgetFont(m_widgetTextFont);
}

std::string GameConfig::fontName(const BitmapFontPtr& font, const std::string& configured)
{
    return font ? font->getName() : configured;
}

void GameConfig::readGame(const KVMLNode& game)
{
    for (const auto& node : game.children()) {
        const std::string& tag = node->tag();
        if (tag == "sprite-size")
            m_spriteSize = readU8(*node);
        else if (tag == "draw-typing")
            m_drawTyping = node->value<bool>();
        else if (tag == "typing-icon")
            m_typingIcon = node->value<std::string>();
        else if (tag == "map")
            readMap(*node);
        else if (tag == "tile")
            readTile(*node);
        else if (tag == "creature")
            readCreature(*node);
        else if (tag == "player")
            readPlayer(*node);
        else if (tag == "render")
            readRender(*node);
    }
}

void GameConfig::readMap(const KVMLNode& map)
{
    for (const auto& node : map.children()) {
        const std::string& tag = node->tag();
        if (tag == "viewport")
            m_mapViewPort = node->value<Size>();
        else if (tag == "max-z")
            m_mapMaxZ = readU8(*node);
        else if (tag == "sea-floor")
            m_mapSeaFloor = readU8(*node);
        else if (tag == "underground-floor")
            m_mapUndergroundFloorRange = readU8(*node);
        else if (tag == "aware-underground-floor-range")
            m_mapAwareUndergroundFloorRange = readU8(*node);
        else if (tag == "extended-view-ui")
            m_extendedViewUI = node->value<bool>();
    }
}

void GameConfig::readTile(const KVMLNode& tile)
{
    for (const auto& node : tile.children()) {
        const std::string& tag = node->tag();
        if (tag == "max-elevation")
            m_tileMaxElevation = readU8(*node);
        else if (tag == "max-things")
            m_tileMaxThings = readU8(*node);
        else if (tag == "transparent-floor-view-range")
            m_tileTransparentFloorViewRange = readU8(*node);
    }
}

void GameConfig::readCreature(const KVMLNode& creature)
{
    for (const auto& node : creature.children()) {
        const std::string& tag = node->tag();
        if (tag == "draw-information-by-widget-beta")
            m_drawInformationByWidget = node->value<bool>();
        else if (tag == "force-new-walking-formula")
            m_forceNewWalkingFormula = node->value<bool>();
        else if (tag == "adjust-creature-information-based-crop-size")
            m_adjustCreatureInformationBasedCropSize = node->value<bool>();
        else if (tag == "use-crop-size-for-ui-draw")
            m_useCropSizeForUIDraw = node->value<bool>();
        else if (tag == "shield-blink-ticks")
            m_shieldBlinkTicks = readU16(*node);
        else if (tag == "volatile-square-duration")
            m_volatileSquareDuration = readU16(*node);
        else if (tag == "diagonal-walk-speed")
            m_creatureDiagonalWalkSpeed = node->value<double>();
    }
}

void GameConfig::readPlayer(const KVMLNode& player)
{
    for (const auto& node : player.children()) {
        if (node->tag() == "diagonal-walk-speed")
            m_playerDiagonalWalkSpeed = node->value<double>();
    }
}

void GameConfig::readRender(const KVMLNode& render)
{
    for (const auto& node : render.children()) {
        const std::string& tag = node->tag();
        if (tag == "invisible-ticks-per-frame")
            m_invisibleTicksPerFrame = readU16(*node);
        else if (tag == "item-ticks-per-frame")
            m_itemTicksPerFrame = readU16(*node);
        else if (tag == "effect-ticks-per-frame")
            m_effectTicksPerFrame = readU16(*node);
        else if (tag == "missile-ticks-per-frame")
            m_missileTicksPerFrame = readU16(*node);
        else if (tag == "animated-text-duration")
            m_animatedTextDuration = readU16(*node);
        else if (tag == "static-duration-per-character")
            m_staticDurationPerCharacter = readU16(*node);
        else if (tag == "min-static-text-duration")
            m_minStaticTextDuration = readU16(*node);
    }
}

void GameConfig::readFonts(const KVMLNode& fonts)
{
    for (const auto& node : fonts.children()) {
        const std::string& tag = node->tag();
        if (tag == "widget")
            m_widgetTextFontName = node->value<std::string>();
        else if (tag == "static-text")
            m_staticTextFontName = node->value<std::string>();
        else if (tag == "animated-text")
            m_animatedTextFontName = node->value<std::string>();
        else if (tag == "creature-text")
            m_creatureTextFontName = node->value<std::string>();
        else if (tag == "item-count")
            m_itemCountFontName = node->value<std::string>();
    }
}

void GameConfig::applyIniFonts()
{
    const PublicConfig& ini = g_configs.getPublicConfig();
    overrideIfSet(m_widgetTextFontName, ini.widgetFont);
    overrideIfSet(m_staticTextFontName, ini.staticTextFont);
    overrideIfSet(m_animatedTextFontName, ini.animatedTextFont);
    overrideIfSet(m_creatureTextFontName, ini.creatureTextFont);
    overrideIfSet(m_itemCountFontName, ini.itemCountFont);
}
