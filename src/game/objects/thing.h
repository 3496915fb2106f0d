#pragma once

#include "app/util/color.h"
#include "app/util/light.h"
#include "app/util/point.h"
#include "app/util/size.h"
#include "game/objects/attachableobject.h"
#include "game/objects/thinglooks.h"
#include "game/base/declarations.h"
#include "game/base/position.h"
#include "game/things/types/marketdata.h"
#include "game/things/types/npcdata.h"
#include "game/things/types/playeraction.h"
#include "game/things/types/thingcategory.h"
#include "game/things/types/thingtypemanager.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

class Animator;
class PainterShaderProgram;

// The base of every object standing on a tile. Questions about what a thing
// is go to its thing type and answer false or 0 without one.
class Thing : public AttachableObject
{
public:
    Thing();
    Thing(const Thing& other);
    ~Thing() override;

    bool isThing() const override { return true; }

    virtual void draw(const Point& /*dest*/, bool /*drawThings*/, LightSink* /*lightView*/) {}
    virtual void drawLight(const Point& /*dest*/, LightSink* /*lightView*/) {}
    // 32-bit as scripts pass ids; a thing keeps only the ids its types can have.
    virtual void setId(uint32_t /*id*/) {}
    virtual void setPosition(const Position& position, uint8_t stackPos = 0);
    virtual uint32_t getId() const { return m_id; }
    virtual Position getPosition() const { return m_position; }
    virtual bool isItem() const { return false; }
    virtual bool isEffect() const { return false; }
    virtual bool isMissile() const { return false; }
    virtual bool isCreature() const { return false; }
    virtual bool isNpc() const { return false; }
    virtual bool isMonster() const { return false; }
    virtual bool isPlayer() const { return false; }
    virtual bool isLocalPlayer() const { return false; }
    virtual Point getDisplacement() const;
    virtual int getDisplacementX() const { return getDisplacement().x; }
    virtual int getDisplacementY() const { return getDisplacement().y; }
    virtual Light getLight() const;
    virtual bool hasLight() const { return flag(22); }
    virtual bool isContainer() const { return flag(4); }
    // The larger side of that frame's bounding box; 0 without a type.
    virtual int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0);
    virtual void onPositionChange(const Position& /*newPosition*/, const Position& /*oldPosition*/) {}
    virtual void onAppear() {}
    virtual void onDisappear() {}
    // The type this thing shows; null while it has none.
    virtual const ThingTypePtr& getThingType() const = 0;
    // The type this thing shows, read without a virtual call while the
    // registry and the id are those it was last resolved for; only things
    // that set a fixed category (items, creatures in a creature look) take
    // that path.
    // Inlined: passes over whole stacks ask it for every thing.
    [[gnu::always_inline]] ThingType* getRawThingType() const
    {
        if (m_fixedCategory != ThingInvalidCategory) {
            const uint64_t key = uint64_t{ g_things.getRevision() } << 32 | uint64_t{ m_fixedCategory } << 16 | m_id;
            if (m_typeKey.load(std::memory_order_acquire) == key)
                return m_typeSlot.load(std::memory_order_relaxed)->get();
        }
        return getThingType().get();
    }

    // isItem without the virtual call, for passes over whole stacks.
    bool isItemKind() const { return m_fixedCategory == ThingCategoryItem; }

    bool isGround() const { return stackFlag(0); }
    bool isGroundBorder() const { return stackFlag(1); }
    bool isOnBottom() const { return stackFlag(2); }
    bool isOnTop() const { return stackFlag(3); }
    bool isStackable() const { return flag(5); }
    bool isForceUse() const { return flag(6); }
    bool isMultiUse() const { return flag(7); }
    bool isWritable() const { return flag(8); }
    bool isChargeable() const { return flag(9); }
    bool isWritableOnce() const { return flag(10); }
    bool isFluidContainer() const { return flag(11); }
    bool isSplash() const { return flag(12); }
    bool isNotWalkable() const { return flag(13); }
    bool isNotMoveable() const { return flag(14); }
    bool isMoveable() const { return !flag(14); }
    bool blockProjectile() const { return flag(15); }
    bool isNotPathable() const { return flag(16); }
    bool isPickupable() const { return flag(17); }
    bool isHangable() const { return flag(18); }
    bool isHookSouth() const { return flag(19); }
    bool isHookEast() const { return flag(20); }
    bool isRotateable() const { return flag(21); }
    bool isDontHide() const { return flag(23); }
    bool isTranslucent() const { return flag(24); }
    bool hasDisplacement() const { return flag(25); }
    bool hasElevation() const { return flag(26); }
    bool isLyingCorpse() const { return flag(27); }
    bool isAnimateAlways() const { return flag(28); }
    bool hasMiniMapColor() const { return flag(29); }
    bool hasLensHelp() const { return flag(30); }
    bool isFullGround() const { return flag(31); }
    bool isIgnoreLook() const { return flag(32); }
    bool isCloth() const { return flag(33); }
    bool isMarketable() const { return flag(34); }
    bool isUsable() const { return flag(35); }
    bool isWrapable() const { return flag(36); }
    bool isUnwrapable() const { return flag(37); }
    bool hasWearOut() const { return flag(38); }
    bool hasClockExpire() const { return flag(39); }
    bool hasExpire() const { return flag(40); }
    bool hasExpireStop() const { return flag(41); }
    bool isPodium() const { return flag(42); }
    bool isTopEffect() const { return flag(43); }
    bool hasDefaultAction() const { return flag(44); }
    bool isDecoKit() const { return flag(45); }
    bool isAmmo() const { return flag(47); }
    bool hasFloorChange() const { return flag(48); }
    bool isDualWield() const { return flag(49); }

    bool isOneTileGround() const { return isGround() && area() == 1; }
    bool isOneTileGroundBorder() const { return isGroundBorder() && area() == 1; }
    bool isLargeGround() const { return isGround() && sizeSum() == 4; }
    bool isLargeGroundBorder() const { return isGroundBorder() && sizeSum() == 4; }
    bool isOneTile() const { return area() == 1; }
    bool isTallerThanTile(bool useRealSize = false) const;
    bool isOpaque() const;
    bool isTextureLoading() const;
    bool hasAnimationPhases() const { return getAnimationPhases() > 1; }
    bool isOrdinaryItem() const;

    Size getSize() const;
    int getWidth() const;
    int getHeight() const;
    int getRealSize() const;
    int getLayers() const;
    int getNumPatternX() const;
    int getNumPatternY() const;
    int getNumPatternZ() const;
    int getAnimationPhases() const;
    const Animator* getAnimator() const;
    const Animator* getIdleAnimator() const;
    int getGroundSpeed() const;
    int getMaxTextLength() const;
    int getMinimapColor() const;
    int getLensHelp() const;
    int getElevation() const;
    int getClothSlot() const;
    PLAYER_ACTION getDefaultAction() const;
    uint16_t getClassification() const;
    uint32_t getCyclopediaType() const;
    uint32_t getProficiencyId() const;
    uint32_t getWeaponType() const;
    uint32_t getMinimumLevel() const;
    uint32_t getImbueSlots() const;
    std::vector<uint32_t> getRestrictVocation() const;
    const MarketData& getMarketData() const;
    const std::vector<NPCData>& getNpcSaleData() const;
    int getMeanPrice() const;

    int getStackPos() const;
    void setStackPos(int8_t stackPos) { m_stackPos = stackPos; }
    int getStackPriority() const;
    TilePtr getTile() const;
    ContainerPtr getParentContainer() const;

    void setShader(std::string_view name);
    std::shared_ptr<PainterShaderProgram> getShader() const;
    uint8_t getShaderId() const
    {
        const ThingLooks* looks = lookedAt();
        return looks ? looks->shaderId : 0;
    }
    // A tint: an item's wherever it is drawn, a creature's in a widget only.
    void setColor(const Color& color)
    {
        if (color == getColor())
            return;
        looks().color = color;
    }
    const Color& getColor() const
    {
        const ThingLooks* looks = lookedAt();
        return looks ? looks->color : Color::white;
    }
    void setMarked(std::string_view color);
    void setMarkedColor(const Color& color);
    bool isMarked() const
    {
        const ThingLooks* looks = lookedAt();
        return looks && looks->markedColor != Color::white;
    }
    // The colour blinks between 0.1 and 0.6 alpha once a second.
    Color getMarkedColor() const;
    void setHighlight(std::string_view color);
    bool isHighlighted() const
    {
        const ThingLooks* looks = lookedAt();
        return looks && looks->highlightColor != Color::white;
    }
    Color getHighlightColor() const;
    void setAnimate(bool animate)
    {
        if (animate == canAnimate())
            return;
        looks().animate = animate;
    }
    bool canAnimate() const
    {
        const ThingLooks* looks = lookedAt();
        return !looks || looks->animate;
    }
    bool isDrawable() const
    {
        const ThingLooks* looks = lookedAt();
        return !looks || looks->drawable;
    }
    void setDrawable(bool drawable)
    {
        if (drawable == isDrawable())
            return;
        looks().drawable = drawable;
    }
    void setScaleFactor(float scale, uint16_t duration = 0);
    float getScaleFactor() const;
    bool canDraw(const Color& color = Color::white) const;
    // canDraw() in white, for a caller that holds the thing's type already.
    bool canDrawAs(const ThingType& type) const { return m_id != 0 && isDrawable() && type.getOpacity() > 0.003f; }

    uint8_t getNumPatternXSelected() const { return m_patternX; }
    uint8_t getNumPatternYSelected() const { return m_patternY; }
    uint8_t getNumPatternZSelected() const { return m_patternZ; }

protected:
    bool flag(int bit) const
    {
        const ThingType* type = getRawThingType();
        return type && (type->getFlags() >> bit & 1) != 0;
    }
    // The ground and stack-order bits, which never hold for a creature.
    bool stackFlag(int bit) const { return (m_fixedCategory == ThingCategoryItem || !isCreature()) && flag(bit); }
    // Set by a subclass while its type is (category, m_id).
    void setFixedCategory(ThingCategory category) { m_fixedCategory = category; }
    // Back to the fields of a thing just made, its category and type cache
    // kept: for one that nothing holds or decorates, reused whole; changed
    // looks go back to the plain ones.
    void resetForReuse();
    int area() const;
    int sizeSum() const;
    // The thing's own type: resolved once and kept until the id, the
    // category or the registry (a reload) changes.
    const ThingTypePtr& resolveThingType(uint16_t id, uint8_t category) const;
    // Any other type, looked up each time.
    static const ThingTypePtr& lookupThingType(uint16_t id, uint8_t category);

    // The changed looks, or null while the thing has the plain ones. Draw
    // threads read them; only the processing thread makes or drops them.
    const ThingLooks* lookedAt() const { return m_looks.load(std::memory_order_acquire); }
    ThingLooks& looks();

private:
    // Small fields first, into the base's tail; a subclass's first small
    // field fills the tail of the last ones.
    uint8_t m_fixedCategory{ ThingInvalidCategory };

protected:
    uint16_t m_id{ 0 };
    Position m_position;

private:
    // The registry slot last resolved and the revision, id and category it
    // was resolved for; draw threads read them while the processing thread
    // resolves.
    mutable std::atomic<const ThingTypePtr*> m_typeSlot{ nullptr };
    mutable std::atomic<uint64_t> m_typeKey{ 0 };
    std::atomic<ThingLooks*> m_looks{ nullptr };

protected:
    int8_t m_stackPos{ -1 };
    uint8_t m_patternX{ 0 };
    uint8_t m_patternY{ 0 };
    uint8_t m_patternZ{ 0 };

private:
    static Color blinking(Color color);
};
