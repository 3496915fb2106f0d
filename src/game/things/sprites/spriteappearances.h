#pragma once

#include "game/things/sprites/spritesheet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Image;
using ImagePtr = std::shared_ptr<Image>;

// The sprite store of the appearances catalogue: LZMA sheet files, each
// decoded on first use by exactly one thread.
class SpriteAppearances
{
public:
    static constexpr size_t BitmapBytes = 122 + SpriteSheet::PixelBytes;

    void init();
    void unload();

    // What the catalogue registers; the loader builds one aside and swaps
    // it in, and back out when the load fails.
    struct Catalogue
    {
        std::vector<SpriteSheetPtr> sheets;
        int spritesCount{ 0 };
        std::string path;
    };
    void swapCatalogue(Catalogue& other);

    void addSpriteSheet(const SpriteSheetPtr& sheet) { m_sheets.push_back(sheet); }
    void setSpritesCount(int count) { m_spritesCount = count; }
    int getSpritesCount() const { return m_spritesCount; }
    void setPath(const std::string& path) { m_path = path; }
    const std::string& getPath() const { return m_path; }

    // With `load`, only a sheet whose pixels are in memory; `loading` says
    // whether another thread is decoding it.
    SpriteSheetPtr getSheetBySpriteId(int id, bool& loading, bool load = true);
    bool loadSpriteSheet(const SpriteSheetPtr& sheet);
    ImagePtr getSpriteImage(int id, bool& loading);

    void saveSpriteToFile(int id, const std::string& file);
    void saveSheetToFileBySprite(int id, const std::string& file);

private:
    void decodeSheet(SpriteSheet& sheet);

    int m_spritesCount{ 0 };
    std::vector<SpriteSheetPtr> m_sheets;
    std::string m_path;
};

extern SpriteAppearances g_spriteAppearances;
