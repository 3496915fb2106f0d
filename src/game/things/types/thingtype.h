#pragma once

#include "app/core/luaobject.h"
#include "app/util/color.h"
#include "app/util/light.h"
#include "app/util/point.h"
#include "app/util/size.h"
#include "game/things/types/animator.h"
#include "game/things/types/texturedata.h"
#include "game/things/types/thingtexturelist.h"
#include "game/things/types/thingtypedetails.h"
#include "game/things/types/thingattr.h"
#include "game/things/types/thingattrflags.h"
#include "game/things/types/thingcategory.h"
#include "game/things/types/playeraction.h"
#include "resources/kvml/declarations.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class DatAttributeTable;
class DatBytes;
class FileStream;
class Image;
class LightSink;
struct PlainDatRecord;
class ThingTypeBlock;

namespace kvengine::protobuf::appearances {
class Appearance;
class AppearanceFlags;
}

// One kind of thing the map can show (an item, a creature outfit, an effect
// or a missile): its flags, values, sprite layout and sprite ids. A type
// stays null until a reader fills it.
class ThingType : public LuaObject
{
public:
    // Provided out of line: every member sets itself, so a type made by
    // make_shared is not zero-filled first.
    ThingType();
    // A type living in the array of one load, which owns it.
    explicit ThingType(ThingTypeBlock* block);
    // A type of such an array read from a common record, every value set
    // once; the ids are the block's. Defined with the block.
    inline ThingType(ThingTypeBlock* block, uint16_t clientId, ThingCategory category, const PlainDatRecord& record,
              const uint32_t* spriteIds);
    ~ThingType() override;

    static uint64_t attrToFlag(ThingAttr attr) { return thingAttrFlag(attr); }
    bool hasAttribute(ThingAttr attr) const { return (m_flags & attrToFlag(attr)) != 0; }

    // One record of a thing file at the stream's position, in the layout of
    // the game's client version and features; throws on a bad record.
    void unserialize(uint16_t clientId, ThingCategory category, FileStream& stream);
    // The same from a whole file in memory. With a spriteStore the sprite ids
    // are put there, in the block the load's types share, not in a list of
    // the type's own; the store must outlive the type.
    void unserialize(uint16_t clientId, ThingCategory category, DatBytes& bytes,
                     std::pmr::memory_resource* spriteStore = nullptr);

    // One appearance of the appearances file; throws past 4096 sprites.
    void unserializeAppearance(uint16_t clientId, ThingCategory category,
                               const kvengine::protobuf::appearances::Appearance& appearance);
    // Adds the flags and values an appearance gives; also used on a type
    // read from a .dat file.
    void applyAppearanceFlags(const kvengine::protobuf::appearances::AppearanceFlags& flags);

    // The properties of one entry of a KVML thing file; throws on a value
    // that does not convert.
    void unserializeKvml(const KVMLNodePtr& node);

    int getAnimationPhases() const;

    // The atlas of a phase, built or being built; a build under way for the
    // type answers an empty entry, and a later call finds the texture.
    const TextureData& getTexture(int phase);
    void buildTexture(int phase);
    // One cell into the current draw target, placed so that the type's
    // bottom-right tile lands on dest, and the type's light into lights.
    void draw(const Point& dest, int layer, int xPattern, int yPattern, int zPattern, int phase, const Color& color,
              bool drawImage = true, LightSink* lights = nullptr);
    void drawWithFrameBuffer(const std::shared_ptr<Texture>& texture, const Rect& dest, const TextureCell& cell, const Color& color);
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int phase = 0);
    int getExactHeight();
    // Drops every phase's texture (the cells stay) when the first phase
    // has one and the type was not drawn for more than idleMillis.
    bool releaseIdleTextures(int64_t idleMillis);

    ThingCategory getCategory() const { return m_category; }
    bool isNull() const { return m_null; }
    uint16_t getId() const { return m_id; }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width; }
    int getHeight() const { return m_size.height; }
    const Point& getDisplacement() const { return m_displacement; }
    int getDisplacementX() const { return m_displacement.x; }
    int getDisplacementY() const { return m_displacement.y; }
    const Animator* getAnimator() const { return details().animator.get(); }
    const Animator* getIdleAnimator() const { return details().idleAnimator.get(); }
    int getRealSize() const { return m_realSize; }
    int getNumPatternX() const { return m_numPatternX; }
    int getNumPatternY() const { return m_numPatternY; }
    int getNumPatternZ() const { return m_numPatternZ; }
    int getLayers() const { return m_layers; }
    int getMinimapColor() const { return m_minimapColor; }
    int getClothSlot() const { return m_clothSlot; }
    int getLensHelp() const { return details().lensHelp; }
    int getElevation() const { return m_elevation; }
    PLAYER_ACTION getDefaultAction() const { return static_cast<PLAYER_ACTION>(m_defaultAction); }
    uint16_t getGroundSpeed() const { return m_groundSpeed; }
    int getMaxTextLength() const { return m_maxTextLength; }
    uint16_t getClassification() const { return details().classification; }
    uint32_t getCyclopediaType() const { return details().cyclopediaType; }
    uint32_t getProficiencyId() const { return details().proficiencyId; }
    uint32_t getWeaponType() const { return details().weaponType; }
    uint32_t getMinimumLevel() const { return details().minimumLevel; }
    uint32_t getImbueSlots() const { return details().imbueSlots; }
    const std::vector<uint32_t>& getRestrictVocation() const { return details().restrictVocation; }
    const std::vector<NPCData>& getNpcSaleData() const { return details().npcSaleData; }
    // Fixed for the three coin items, else the mean buy price of the sale
    // records, 0 without any.
    int getMeanPrice() const;
    const std::string& getCustomImage() const { return details().customImage; }
    const std::string& getName() const { return details().name; }
    const std::string& getDescription() const { return details().description; }
    uint32_t getSkillWheelGemQualityId() const { return details().skillWheelGemQualityId; }
    uint32_t getSkillWheelGemVocationId() const { return details().skillWheelGemVocationId; }
    bool isLoading() const { return m_loading.load(); }
    // The clock's milliseconds when a texture was last asked for.
    int64_t getLastUsage() const { return m_textures.lastUse(); }
    uint64_t getFlags() const { return m_flags; }
    const MarketData& getMarketData() const { return details().marketData; }
    const Light& getLight() const { return m_light; }
    // Inline: read at every draw, while few types have details.
    float getOpacity() const
    {
        const ThingTypeDetails* details = m_details.load(std::memory_order_acquire);
        return details ? details->opacity : 1.0f;
    }
    int8_t getOpaque() const { return m_opaque.load(std::memory_order_relaxed); }
    // A list of the ids, copied on the first call and kept with the type.
    const std::vector<uint32_t>& getSprites() const;
    std::span<const uint32_t> getSpriteIds() const { return { m_spriteIds, m_spriteCount }; }

    // The bits of the flag word.
    bool isGround() const { return hasFlagBit(0); }
    bool isGroundBorder() const { return hasFlagBit(1); }
    bool isOnBottom() const { return hasFlagBit(2); }
    bool isOnTop() const { return hasFlagBit(3); }
    bool isContainer() const { return hasFlagBit(4); }
    bool isStackable() const { return hasFlagBit(5); }
    bool isForceUse() const { return hasFlagBit(6); }
    bool isMultiUse() const { return hasFlagBit(7); }
    bool isWritable() const { return hasFlagBit(8); }
    bool isChargeable() const { return hasFlagBit(9); }
    bool isWritableOnce() const { return hasFlagBit(10); }
    bool isFluidContainer() const { return hasFlagBit(11); }
    bool isSplash() const { return hasFlagBit(12); }
    bool isNotWalkable() const { return hasFlagBit(13); }
    bool isNotMoveable() const { return hasFlagBit(14); }
    bool blockProjectile() const { return hasFlagBit(15); }
    bool isNotPathable() const { return hasFlagBit(16); }
    bool isPickupable() const { return hasFlagBit(17); }
    bool isHangable() const { return hasFlagBit(18); }
    bool isHookSouth() const { return hasFlagBit(19); }
    bool isHookEast() const { return hasFlagBit(20); }
    bool isRotateable() const { return hasFlagBit(21); }
    bool hasLight() const { return hasFlagBit(22); }
    bool isDontHide() const { return hasFlagBit(23); }
    bool isTranslucent() const { return hasFlagBit(24); }
    bool hasDisplacement() const { return hasFlagBit(25); }
    bool hasElevation() const { return hasFlagBit(26); }
    bool isLyingCorpse() const { return hasFlagBit(27); }
    bool isAnimateAlways() const { return hasFlagBit(28); }
    bool hasMiniMapColor() const { return hasFlagBit(29); }
    bool hasLensHelp() const { return hasFlagBit(30); }
    bool isFullGround() const { return hasFlagBit(31); }
    bool isIgnoreLook() const { return hasFlagBit(32); }
    bool isCloth() const { return hasFlagBit(33); }
    bool isMarketable() const { return hasFlagBit(34); }
    bool isUsable() const { return hasFlagBit(35); }
    bool isWrapable() const { return hasFlagBit(36); }
    bool isUnwrapable() const { return hasFlagBit(37); }
    bool hasWearOut() const { return hasFlagBit(38); }
    bool hasClockExpire() const { return hasFlagBit(39); }
    bool hasExpire() const { return hasFlagBit(40); }
    bool hasExpireStop() const { return hasFlagBit(41); }
    bool isPodium() const { return hasFlagBit(42); }
    bool isTopEffect() const { return hasFlagBit(43); }
    bool isAmmo() const { return hasFlagBit(47); }
    bool hasFloorChange() const { return hasFlagBit(48); }
    bool isDualWield() const { return hasFlagBit(49); }
    bool hasSkillWheelGem() const { return hasFlagBit(50); }

    // One entry a phase, made when first looked at.
    using TextureList = ThingTextureList;
    const TextureList& getTextures() const { return m_textures; }

    // true clears "not pathable", false sets it.
    void setPathable(bool pathable);

private:
    bool hasFlagBit(int bit) const { return (m_flags >> bit & 1) != 0; }
    const ThingTypeDetails& details() const;
    ThingTypeDetails& editDetails();
    // The details, made now if need be; safe from any thread.
    ThingTypeDetails& sharedDetails() const;
    // The list getSprites handed out, if any: a later read refills it.
    std::vector<uint32_t>* spriteCopy() const;
    void dropOwnSprites();
    // The common record (one group, no animation, no market or lens data)
    // read straight from the bytes when they hold it whole; the end of the
    // record, or null with the type untouched for anything else.
    const char* readPlainDatRecord(uint16_t clientId, ThingCategory category, const char* at, const char* end,
                                   std::pmr::memory_resource* spriteStore);
    template<typename Reader>
    void readDatRecord(uint16_t clientId, ThingCategory category, Reader& stream, std::pmr::memory_resource* spriteStore);
    // A group's size and patterns; the real size counts only for a type larger than one square.
    void setShape(uint8_t width, uint8_t height, uint8_t realSize, uint8_t layers, uint8_t patternX, uint8_t patternY,
                  uint8_t patternZ);
    // Puts the ids read for the type where they stay: in the store, or in
    // a list of the type's own without one.
    void keepSprites(std::span<const uint32_t> ids, std::pmr::memory_resource* spriteStore);
    void keepSprites(std::vector<uint32_t> ids);
    template<typename Reader>
    void readAttributes(Reader& stream, const DatAttributeTable& table, bool negativeOffset);
    template<typename Reader>
    void readAttributePayload(ThingAttr attr, Reader& stream, uint16_t version, bool negativeOffset);
    // False, with one error line in the type's life, when no atlas fits it.
    bool hasDrawableSize();
    // False when the sprite store was busy or a sheet sprite was missing.
    bool paintSprites(Image& atlas, int phase, const std::vector<Point>& origins, bool& transparent);

    // The owning pointer the type hands to a worker.
    std::shared_ptr<ThingType> share();

    // Ordered by size, so the many types of a load take two cache lines
    // each.
    uint64_t m_flags{ 0 };
    // Owned; made by the first write, or by the first copy of the ids.
    mutable std::atomic<ThingTypeDetails*> m_details{ nullptr };
    ThingTypeBlock* m_block{ nullptr };
    // The ids the type draws: its own (m_ownsSprites), or in a store of its load.
    const uint32_t* m_spriteIds{ nullptr };
    // The members after it take the room after the list's own.
    [[no_unique_address]] TextureList m_textures;
    bool m_ownsSprites{ false };
    uint32_t m_spriteCount{ 0 };
    Size m_size{ -1, -1 };
    Point m_displacement;
    uint16_t m_id{ 0 };
    uint16_t m_groundSpeed{ 0 };
    uint16_t m_maxTextLength{ 0 };
    Light m_light;
    ThingCategory m_category{ ThingInvalidCategory };
    bool m_null{ true };
    std::atomic<int8_t> m_opaque{ -1 };
    uint8_t m_animationPhases{ 0 };
    uint8_t m_realSize{ 0 };
    uint8_t m_numPatternX{ 0 };
    uint8_t m_numPatternY{ 0 };
    uint8_t m_numPatternZ{ 0 };
    uint8_t m_layers{ 0 };
    uint8_t m_minimapColor{ 0 };
    uint8_t m_clothSlot{ 0 };
    uint8_t m_elevation{ 0 };
    uint8_t m_defaultAction{ 0 };
    std::atomic<bool> m_loading{ false };
    std::atomic<bool> m_sizeReported{ false };
    std::atomic<uint8_t> m_exactHeight{ 0 };
};

using ThingTypePtr = std::shared_ptr<ThingType>;
