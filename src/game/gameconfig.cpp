#include "game/gameconfig.h"

GameConfig g_gameConfig;

std::string GameConfig::fontName(const BitmapFontPtr& font, const std::string& configured)
{
    return font ? font->getName() : configured;
}
