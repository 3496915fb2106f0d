#pragma once

#include "app/util/size.h"
#include "graphics/text/bitmapfont.h"

#include <cstdint>
#include <string>

class KVMLNode;

// The game layer's constants that do not come from the server, read once
// from "/data/setup.kvml"; afterwards only read, without locks.
class GameConfig
{
public:
    void init();
    void terminate();
    // Turns font descriptors into loaded fonts, then takes the five fonts.
    void loadFonts();

    uint8_t getSpriteSize() const { return m_spriteSize; }
    uint16_t getLastSupportedVersion() const { return m_lastSupportedVersion; }
    void setLastSupportedVersion(uint16_t version) { m_lastSupportedVersion = version; }
    bool isDrawingTyping() const { return m_drawTyping; }
    const std::string& getTypingIcon() const { return m_typingIcon; }

    const Size& getMapViewPort() const { return m_mapViewPort; }
    uint8_t getMapMaxZ() const { return m_mapMaxZ; }
    uint8_t getMapSeaFloor() const { return m_mapSeaFloor; }
    uint8_t getMapUndergroundFloorRange() const { return m_mapUndergroundFloorRange; }
    uint8_t getMapAwareUndergroundFloorRange() const { return m_mapAwareUndergroundFloorRange; }
    bool isExtendedViewUI() const { return m_extendedViewUI; }

    uint8_t getTileMaxElevation() const { return m_tileMaxElevation; }
    uint8_t getTileMaxThings() const { return m_tileMaxThings; }
    uint8_t getTileTransparentFloorViewRange() const { return m_tileTransparentFloorViewRange; }

    bool isDrawingInformationByWidget() const { return m_drawInformationByWidget; }
    bool isForcingNewWalkingFormula() const { return m_forceNewWalkingFormula; }
    bool isAdjustCreatureInformationBasedCropSize() const { return m_adjustCreatureInformationBasedCropSize; }
    bool isUseCropSizeForUIDraw() const { return m_useCropSizeForUIDraw; }
    uint16_t getShieldBlinkTicks() const { return m_shieldBlinkTicks; }
    uint16_t getVolatileSquareDuration() const { return m_volatileSquareDuration; }
    double getCreatureDiagonalWalkSpeed() const { return m_creatureDiagonalWalkSpeed; }
    double getPlayerDiagonalWalkSpeed() const { return m_playerDiagonalWalkSpeed; }

    uint16_t getInvisibleTicksPerFrame() const { return m_invisibleTicksPerFrame; }
    uint16_t getItemTicksPerFrame() const { return m_itemTicksPerFrame; }
    uint16_t getEffectTicksPerFrame() const { return m_effectTicksPerFrame; }
    uint16_t getMissileTicksPerFrame() const { return m_missileTicksPerFrame; }
    uint16_t getAnimatedTextDuration() const { return m_animatedTextDuration; }
    uint16_t getStaticDurationPerCharacter() const { return m_staticDurationPerCharacter; }
    uint16_t getMinStaticTextDuration() const { return m_minStaticTextDuration; }

    const std::string& getCreatureTextFontDescriptor() const { return m_creatureTextFontName; }
    const std::string& getAnimatedTextFontDescriptor() const { return m_animatedTextFontName; }
    const std::string& getStaticTextFontDescriptor() const { return m_staticTextFontName; }
    const std::string& getWidgetTextFontDescriptor() const { return m_widgetTextFontName; }
    const std::string& getItemCountFontDescriptor() const { return m_itemCountFontName; }

    // The loaded font's name; before loadFonts, the configured name.
    std::string getCreatureNameFontName() const { return fontName(m_creatureTextFont, m_creatureTextFontName); }
    std::string getAnimatedTextFontName() const { return fontName(m_animatedTextFont, m_animatedTextFontName); }
    std::string getStaticTextFontName() const { return fontName(m_staticTextFont, m_staticTextFontName); }
    std::string getWidgetTextFontName() const { return fontName(m_widgetTextFont, m_widgetTextFontName); }

    const BitmapFontPtr& getCreatureTextFont() const { return m_creatureTextFont; }
    const BitmapFontPtr& getAnimatedTextFont() const { return m_animatedTextFont; }
    const BitmapFontPtr& getStaticTextFont() const { return m_staticTextFont; }
    const BitmapFontPtr& getWidgetTextFont() const { return m_widgetTextFont; }
    const BitmapFontPtr& getItemCountFont() const { return m_itemCountFont; }

private:
    static std::string fontName(const BitmapFontPtr& font, const std::string& configured);

    void readGame(const KVMLNode& node);
    void readMap(const KVMLNode& node);
    void readTile(const KVMLNode& node);
    void readCreature(const KVMLNode& node);
    void readPlayer(const KVMLNode& node);
    void readRender(const KVMLNode& node);
    void readFonts(const KVMLNode& node);
    void applyIniFonts();

    uint8_t m_spriteSize{ 32 };
    uint16_t m_lastSupportedVersion{ 740 };
    bool m_drawTyping{ false };
    std::string m_typingIcon{ "/images/game/console/typing" };

    Size m_mapViewPort{ 8, 6 };
    uint8_t m_mapMaxZ{ 15 };
    uint8_t m_mapSeaFloor{ 7 };
    uint8_t m_mapUndergroundFloorRange{ 2 };
    uint8_t m_mapAwareUndergroundFloorRange{ 2 };
    bool m_extendedViewUI{ false };

    uint8_t m_tileMaxElevation{ 24 };
    uint8_t m_tileMaxThings{ 10 };
    uint8_t m_tileTransparentFloorViewRange{ 2 };

    bool m_drawInformationByWidget{ false };
    bool m_forceNewWalkingFormula{ true };
    bool m_adjustCreatureInformationBasedCropSize{ false };
    bool m_useCropSizeForUIDraw{ true };
    uint16_t m_shieldBlinkTicks{ 500 };
    uint16_t m_volatileSquareDuration{ 1000 };
    double m_creatureDiagonalWalkSpeed{ 3.0 };
    double m_playerDiagonalWalkSpeed{ 3.0 };

    uint16_t m_invisibleTicksPerFrame{ 500 };
    uint16_t m_itemTicksPerFrame{ 500 };
    uint16_t m_effectTicksPerFrame{ 75 };
    uint16_t m_missileTicksPerFrame{ 75 };
    uint16_t m_animatedTextDuration{ 1000 };
    uint16_t m_staticDurationPerCharacter{ 60 };
    uint16_t m_minStaticTextDuration{ 3000 };

    std::string m_creatureTextFontName{ "map-text" };
    std::string m_animatedTextFontName{ "map-text" };
    std::string m_staticTextFontName{ "map-text" };
    std::string m_widgetTextFontName{ "text" };
    std::string m_itemCountFontName{ "item-count" };

    BitmapFontPtr m_creatureTextFont;
    BitmapFontPtr m_animatedTextFont;
    BitmapFontPtr m_staticTextFont;
    BitmapFontPtr m_widgetTextFont;
    BitmapFontPtr m_itemCountFont;
};

extern GameConfig g_gameConfig;
