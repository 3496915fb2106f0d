#pragma once

#include "graphics/text/bitmapfont.h"
#include "graphics/text/ttfoptions.h"

#include <string>
#include <string_view>
#include <vector>

// Renders TrueType and OpenType files into bitmap fonts through the one
// FreeType library of the process.
namespace TTFLoader {

void init();
void terminate();
bool isInitialized();

// Applies "key=value" tokens to options; problems are warnings.
void parseOptions(std::string_view text, TTFOptions& options);
TTFHinting parseHinting(std::string_view text, bool* recognized = nullptr);
// The name a rendered font is registered under.
std::string makeFontKey(std::string_view name, const TTFOptions& options);
// The files a load looks at, in order.
std::vector<std::string> candidatePaths(const std::string& fileName);

// Empty on any failure (logged). An empty fontName names it by makeFontKey.
BitmapFontPtr load(const std::string& fileName, const TTFOptions& options, const std::string& fontName = {});
// Any thread: antialiased glyphs at scaleFactor (1..3) times the size.
BitmapFontPtr load(const std::string& fileName, const TTFOptions& options, const std::string& fontName, int scaleFactor);
BitmapFontPtr load(const std::string& fileName, int size, int strokeWidth, const Color& strokeColor);

// Texture pixels per screen pixel of antialiased fonts, from the HUD scale.
int getScaleFactor();
int scaleFactorFor(float hudScale);

}
