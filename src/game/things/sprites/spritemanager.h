#pragma once

#include "app/stdext/sharedslot.h"
#include "game/things/sprites/cwmspriteentry.h"
#include "game/things/sprites/spritefilehandle.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Image;
using ImagePtr = std::shared_ptr<Image>;

// The store of the game's sprite file: an SPR file of run-length coded
// pixels or a CWM file of image files found through an index. It also picks
// the store that serves a sprite: this one, or the sprite sheets of newer
// clients.
class SpriteManager
{
public:
    // Loads "<file>.cwm" when it exists, else "<file>.spr".
    bool loadSpr(std::string file);
    void unload();
    // Opens the handles again after the async texture setting changed.
    void reload();

    bool isLoaded() const { return m_loaded; }
    // The loaded file is a CWM file (read with getSpriteImageFromCwm).
    bool isCwm() const { return m_isCwm; }
    uint32_t getSprSignature() const { return m_signature; }
    int32_t getSpritesCount() const { return m_spritesCount; }

    // A new image of the sprite, or none; none with `loading` set means the
    // source is busy on another thread and the caller asks again later.
    ImagePtr getSpriteImage(uint32_t id, bool& loading);
    ImagePtr getSpriteImageFromSpr(uint32_t id, const FileStreamPtr& file);
    ImagePtr getSpriteImageFromCwm(uint32_t id, const FileStreamPtr& file);
    // A new uncached stream on the loaded file for a caller that serialises
    // its reads; none when sprites come from the sheets. Throws when the file
    // can no longer be opened.
    FileStreamPtr openSpriteStream() const;

    // Sprites come from the sprite sheets, one image per cell.
    static bool usesSheets();

private:
    using HandleList = std::vector<SpriteFileHandlePtr>;
    using CwmIndex = boost::unordered_flat_map<uint32_t, CwmSpriteEntry>;

    bool loadSprFile(const std::string& file);
    bool loadCwmSpr(const std::string& file);
    std::shared_ptr<const HandleList> openSpriteFiles(const std::string& path);
    void readCwmEntry(FileStream& stream, CwmIndex& index);
    // Puts a store that read whole in place of the one in use.
    void commit(const std::string& path, bool isCwm, uint32_t signature, int32_t count, uint32_t dataStart,
                std::shared_ptr<const HandleList> list, CwmIndex index);
    std::shared_ptr<const HandleList> handles() const { return m_handles.load(); }

    std::string m_path;
    bool m_isCwm{ false };
    bool m_loaded{ false };
    uint32_t m_signature{ 0 };
    int32_t m_spritesCount{ 0 };
    uint32_t m_dataStart{ 0 };
    // Swapped whole, so a request holds the list it reads through even when
    // the list is replaced meanwhile.
    stdext::shared_slot<const HandleList> m_handles;
    CwmIndex m_cwmIndex;
};

extern SpriteManager g_sprites;
