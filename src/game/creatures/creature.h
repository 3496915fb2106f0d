#pragma once

#include "app/core/timer.h"
#include "app/util/color.h"
#include "app/util/light.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "game/base/direction.h"
#include "game/base/outfit.h"
#include "game/objects/thing.h"
#include "graphics/text/cachedtext.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

class Event;
class ScheduledEvent;
class StaticText;
class Texture;
struct MapPlacement;
using EventPtr = std::shared_ptr<Event>;
using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;
using TexturePtr = std::shared_ptr<Texture>;

// A player, monster or NPC on the map: what the server says of it, the marks
// scripts add, and its step and jump animations. Every change a script may
// care about is raised as an event on the creature. Processing thread only.
class Creature : public Thing
{
public:
    using Icon = std::tuple<uint8_t, uint8_t, uint16_t>;
    struct IconTexture
    {
        TexturePtr texture;
        Rect clip;
        uint16_t count{ 0 };
    };

    Creature();
    ~Creature() override;

    static CreaturePtr create() { return std::make_shared<Creature>(); }

    bool isCreature() const override { return true; }
    // The outfit's type: its look type, or its item or effect id.
    const ThingTypePtr& getThingType() const override;
    // The server's id; the shown type's id is the outfit's.
    uint32_t getCreatureId() const { return m_creatureId; }
    void setCreatureId(uint32_t id) { m_creatureId = id; }
    uint32_t getId() const override { return m_creatureId; }
    void setId(uint32_t id) override { m_creatureId = id; }
    const Light& getOwnLight() const { return m_light; }

    // State from the server.
    uint32_t getMasterId() const { return m_masterId; }
    void setMasterId(uint32_t id) { m_masterId = id; }
    const std::string& getName() const { return m_name.getText(); }
    void setName(const std::string& name);
    const std::string& getNameShader() const { return m_nameShader; }
    void setNameShader(const std::string& name) { m_nameShader = name; }
    uint8_t getHealthPercent() const { return m_healthPercent; }
    void setHealthPercent(uint8_t percent);
    uint8_t getManaPercent() const { return m_manaPercent; }
    void setManaPercent(uint8_t percent) { m_manaPercent = percent; }
    const Color& getInformationColor() const { return m_informationColor; }
    Kvc::Direction getDirection() const { return m_direction; }
    void setDirection(Kvc::Direction direction);
    // A turn while a step runs waits for the step's end.
    void turn(uint8_t direction);
    const Outfit& getOutfit() const { return m_outfit; }
    void setOutfit(const Outfit& outfit, bool fireEvent = true);
    void setLight(const Light& light) { m_light = light; }
    uint8_t getType() const { return m_type; }
    void setType(uint8_t type);
    uint8_t getSkull() const { return m_skull; }
    void setSkull(uint8_t skull);
    uint8_t getShield() const { return m_shield; }
    void setShield(uint8_t shield);
    uint8_t getEmblem() const { return m_emblem; }
    void setEmblem(uint8_t emblem);
    uint8_t getIcon() const { return m_icon; }
    void setIcon(uint8_t icon);
    const std::vector<Icon>& getIcons() const;
    // Raises for every entry on every call: scripts re-add the textures.
    void setIcons(const std::vector<Icon>& icons);
    const std::vector<IconTexture>& getIconTextures() const;
    uint8_t getVocation() const { return m_vocation; }
    void setVocation(uint8_t vocation) { m_vocation = vocation; }
    bool isCovered() const { return m_covered; }
    void setCovered(bool covered);
    bool getTyping() const { return m_typing; }
    void setTyping(bool typing) { m_typing = typing; }
    void sendTyping();
    bool isPassable() const { return m_passable; }
    void setPassable(bool passable) { m_passable = passable; }

    bool isDead() const { return m_healthPercent == 0; }
    bool isFullHealth() const { return m_healthPercent == 100; }
    bool isInvisible() const;
    // Players stay visible to the walk test even when invisible.
    bool canBeSeen() const { return !isInvisible() || isPlayer(); }
    bool canShoot(int distance) const;
    bool isRemoved() const { return m_removed; }
    bool isCameraFollowing() const { return m_cameraFollowing; }
    void setCameraFollowing(bool following) { m_cameraFollowing = following; }
    // The next appearance one tile away counts as a step.
    void allowStepOnAppear() { m_allowAppearWalk = true; }
    // A server move takes the creature off one square and puts it on the
    // next at once. Between the two, while nothing could post an event of
    // its own, the disappearance is held back: it is posted only when the
    // creature does not appear again (or before anything else may post).
    void beginServerMove();
    void releaseDisappear();

    // Marks and decorations scripts add.
    void setSkullTexture(const std::string& file);
    void setShieldTexture(const std::string& file, bool blink);
    void setEmblemTexture(const std::string& file);
    void setTypeTexture(const std::string& file);
    void setIconTexture(const std::string& file);
    void setTypingIconTexture(const std::string& file);
    void setIconsTexture(const std::string& file, const Rect& clip, uint16_t count);
    bool isShieldShown() const { return m_showShieldTexture; }
    void addTimedSquare(uint8_t colorIndex);
    void hideTimedSquare() { m_showTimedSquare = false; }
    bool isTimedSquareVisible() const { return m_showTimedSquare; }
    const Color& getTimedSquareColor() const { return m_timedSquareColor; }
    void showStaticSquare(const Color& color);
    void hideStaticSquare() { m_showStaticSquare = false; }
    bool isStaticSquareVisible() const { return m_showStaticSquare; }
    const Color& getStaticSquareColor() const { return m_staticSquareColor; }
    void setDrawOutfitColor(bool draw) { m_drawOutfitColor = draw; }
    bool isDrawingOutfitColor() const { return m_drawOutfitColor; }
    void setDisableWalkAnimation(bool disable);
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation > 0; }
    void setMountShader(std::string_view name);
    uint8_t getMountShaderId() const { return m_mountShaderId; }
    void setBounce(uint8_t minHeight, uint8_t height, uint16_t speed);
    void setWidgetInformation(const UIWidgetPtr& widget);
    const UIWidgetPtr& getWidgetInformation() const { return m_widgetInformation; }
    void setText(const std::string& text, const Color& color);
    std::string getText() const;
    void clearText() { setText({}, Color::white); }

    void onCreate();
    void onPositionChange(const Position& newPosition, const Position& oldPosition) override;
    void onAppear() override;
    void onDisappear() override;

    // Walking: a step slides the creature from the tile it left onto the
    // tile it already stands on.
    virtual void walk(const Position& oldPosition, const Position& newPosition);
    virtual void stopWalk();
    virtual void terminateWalk();
    virtual void onWalkUpdate() {}
    void nextWalkUpdate();
    bool isWalking() const { return m_walking; }
    uint16_t getSpeed() const { return m_speed; }
    void setSpeed(uint16_t speed);
    uint16_t getBaseSpeed() const { return m_baseSpeed; }
    void setBaseSpeed(uint16_t speed);
    // 0 while the speed is 0.
    uint16_t getStepDuration(bool ignoreDiagonal = false, Kvc::Direction direction = Kvc::InvalidDirection);
    float getStepProgress() const;
    float getStepTicksLeft() const;
    int64_t getWalkTicksElapsed() const { return m_walkTimer.ticksElapsed(); }
    const Point& getWalkOffset() const { return m_walkOffset; }
    uint8_t getWalkedPixels() const { return m_walkedPixels; }
    uint8_t getWalkAnimationPhase() const { return m_walkAnimationPhase; }
    const Position& getLastStepFromPosition() const { return m_lastStepFrom; }
    const Position& getLastStepToPosition() const { return m_lastStepTo; }
    Kvc::Direction getWalkDirection() const { return m_lastStepDirection; }
    const TilePtr& getWalkingTile() const { return m_walkingTile; }
    // The walking tile and the creature hold each other; a map being cleaned breaks the pair.
    void leaveWalkingTile();
    void setStaticWalking(uint16_t interval);
    uint16_t getStaticWalkingInterval() const { return m_staticWalkInterval; }
    // Pixels the tile drawing lifts the creature by.
    uint8_t getDrawElevation() const;

    void jump(int height, int duration);
    const PointF& getJumpOffset() const { return m_jumpOffset; }

    // Drawing (creaturedraw.cpp) and the information above the creature
    // (creatureinformation.cpp). draw and drawInformation run in the map
    // pass, drawLight in the light pass and drawOutfit in the UI pass; only
    // the map pass advances animators.
    void draw(const Point& dest, bool drawThings, LightSink* lightView) override;
    void drawLight(const Point& dest, LightSink* lightView) override;
    // size 0 fills the rect; otherwise a square of that side at its top-left.
    // The look is tinted with the creature's colour (setColor).
    void drawOutfit(const Rect& destRect, uint8_t size, bool centered);
    virtual void drawInformation(const MapPlacement& placement, const Point& dest, int drawFlags);
    uint16_t getPhaseToDraw(bool mount);
    Point getDisplacement() const override;
    int getDisplacementX() const override;
    int getDisplacementY() const override;
    // Both of the above in one look at the mount.
    Point getMountedDisplacement() const;
    // Computed once per outfit, at least the sprite size; the arguments
    // past the y pattern are not used.
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0) override;
    Light getLight() const override;
    bool hasLight() const override;
    // The same, with the shown type already at hand.
    Light lightWith(const ThingType* type) const;
    bool hasLightWith(const ThingType* type) const;

private:
    // The normal pass draws the look in the colour; the others paint it
    // over in a solid mark or highlight colour.
    void drawPass(const Point& origin, const Color& color, bool normal);
    void drawLook(Point point, const Color& color, bool normalPass);
    void drawOutfitLayers(ThingType& type, const Point& at, int phase, const Color& color, bool normalPass);
    Point bounceOffset(float scale) const;

protected:
    // Brings the step under way up to the clock.
    void advanceStep();
    // A reference the walking tiles let go of goes to `released`, which
    // the caller keeps while it still works on the creature.
    void advanceStep(CreaturePtr& released);
    // False, storing nothing, when the field already holds the value.
    template<typename T>
    static bool replaceValue(T& field, const T& value)
    {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    // Steps the local player has walked ahead of the server.
    virtual size_t pendingPreWalks() const { return 0; }
    void onEffectAttaching(const AttachedEffectPtr& effect) override;
    void onEffectAttached(const AttachedEffectPtr& effect) override;
    void onEffectDetaching(const AttachedEffectPtr& effect) override;

private:
    struct IconsRecord
    {
        std::vector<IconTexture> textures;
        std::vector<Icon> icons;
        CachedText countText;
    };
    struct StepCache
    {
        uint16_t speed{ 0 };
        uint16_t groundSpeed{ 0 };
        uint16_t duration{ 0 };
        uint16_t interval{ 0 };
        uint16_t diagonalDuration{ 0 };
    };

    CreaturePtr self();
    // The step's own events, looked up on every move: whether the name is
    // known to have no handler, kept while no handler came anywhere.
    enum StepEvent : uint8_t
    {
        StepWalk = 1,
        StepPositionChange = 2
    };
    bool isStepEventAbsent(StepEvent event, std::string_view name)
    {
        if ((m_absentStepEvents & event) != 0 && m_absentStepEventsGeneration == eventFieldsGeneration())
            return true;
        return lookUpStepEvent(event, name);
    }
    // isStepEventAbsent past what is known.
    bool lookUpStepEvent(StepEvent event, std::string_view name);
    // Stores one of the server's mark bytes and raises its event (new value).
    void replaceMark(uint8_t& field, uint8_t value, std::string_view event);
    IconsRecord& iconsRecord();
    void applyDirection(Kvc::Direction direction);
    void updateShield();
    void runDisappear();
    void postDisappear();

    bool usesSpeedLaw() const;
    void updateStepCache(uint16_t groundSpeed);
    uint16_t cachedStepDuration(bool ignoreDiagonal) const;
    // The step's full duration, diagonal or not, as getStepDuration(false) gives it.
    void advanceFootPhase(uint16_t stepDuration);
    void computeStepOffset(int pixels);
    void chooseCrossingTile(CreaturePtr& released);
    void setWalkingTile(TilePtr tile, CreaturePtr& released);
    // Moves the pending update when it is a timer, else posts a new one.
    void scheduleWalkUpdate(EventPtr pending, bool timed);
    void updateJump();
    void notifyCameraMove() const;

    uint32_t m_creatureId{ 0 };
    uint32_t m_masterId{ 0 };
    CachedText m_name;
    std::string m_nameShader;
    uint8_t m_healthPercent{ 101 };
    uint8_t m_manaPercent{ 101 };
    Kvc::Direction m_direction{ Kvc::South };
    Outfit m_outfit;
    Light m_light{ 0, 215 };
    uint16_t m_speed{ 0 };
    uint16_t m_baseSpeed{ 0 };
    uint8_t m_type{ 255 };
    uint8_t m_skull{ 0 };
    uint8_t m_shield{ 0 };
    uint8_t m_emblem{ 0 };
    uint8_t m_icon{ 0 };
    uint8_t m_vocation{ 0 };
    bool m_covered{ false };
    bool m_typing{ false };
    bool m_passable{ false };
    bool m_removed{ true };
    bool m_allowAppearWalk{ false };
    bool m_holdDisappear{ false };
    bool m_disappearHeld{ false };
    bool m_cameraFollowing{ false };
    Position m_oldPosition;
    Color m_informationColor{ Color::white };
    bool m_showTimedSquare{ false };
    Color m_timedSquareColor{ Color::white };
    bool m_showStaticSquare{ false };
    Color m_staticSquareColor{ Color::white };
    bool m_drawOutfitColor{ true };
    uint8_t m_disableWalkAnimation{ 0 };
    uint8_t m_mountShaderId{ 0 };
    // The map pass and the UI pass may both fill it in one frame.
    std::atomic<uint8_t> m_exactSize{ 0 };
    TexturePtr m_skullTexture;
    TexturePtr m_shieldTexture;
    TexturePtr m_emblemTexture;
    TexturePtr m_typeTexture;
    TexturePtr m_iconTexture;
    TexturePtr m_typingIconTexture;
    bool m_showShieldTexture{ true };
    bool m_shieldBlink{ false };
    std::unique_ptr<IconsRecord> m_icons;
    UIWidgetPtr m_widgetInformation;
    std::shared_ptr<StaticText> m_text;
    uint8_t m_bounceMinHeight{ 0 };
    uint8_t m_bounceHeight{ 0 };
    uint16_t m_bounceSpeed{ 0 };
    Timer m_bounceTimer;
    EventPtr m_disappearEvent;
    ScheduledEventPtr m_timedSquareEvent;

    bool m_walking{ false };
    Point m_walkOffset;
    Timer m_walkTimer;
    uint8_t m_walkedPixels{ 0 };
    uint8_t m_walkAnimationPhase{ 0 };
    Timer m_footTimer;
    Kvc::Direction m_lastStepDirection{ Kvc::InvalidDirection };
    Position m_lastStepFrom;
    Position m_lastStepTo;
    Kvc::Direction m_turnAfterWalk{ Kvc::InvalidDirection };
    TilePtr m_walkingTile;
    StepCache m_stepCache;
    uint16_t m_calculatedStepSpeed{ 0 };
    uint16_t m_staticWalkInterval{ 0 };
    EventPtr m_walkUpdateEvent;
    // The update is a timer (a step or walking in place), not a plain event.
    bool m_walkUpdateTimed{ false };
    ScheduledEventPtr m_walkFinishEvent;
    Timer m_jumpTimer;
    PointF m_jumpOffset;
    float m_jumpHeight{ 0 };
    float m_jumpDuration{ 0 };
    // Every creature raises about ten handler names: they live here, not in
    // a block of their own.
    alignas(std::max_align_t) std::byte m_eventFieldRoom[256];
    uint32_t m_absentStepEventsGeneration{ 0 };
    uint8_t m_absentStepEvents{ 0 };

    // Paperdolls worn over the outfit, in priority order (creaturepaperdolls.cpp).
public:
    void attachPaperdoll(const PaperdollPtr& paperdoll);
    bool detachPaperdollById(uint16_t id);
    PaperdollPtr getPaperdollById(uint16_t id) const;
    bool hasPaperdoll(uint16_t id) const { return getPaperdollById(id) != nullptr; }
    void clearPaperdolls();
    // The server's slot of a paperdoll is its priority.
    bool detachPaperdollsInSlot(uint8_t slot);
    const std::vector<PaperdollPtr>& getPaperdolls() const { return m_paperdolls; }
    // For a turn: the four-way direction every paperdoll with a type shows.
    void turnPaperdolls(Kvc::Direction patternDirection);

private:
    std::vector<PaperdollPtr> m_paperdolls;
};
