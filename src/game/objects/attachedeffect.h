#pragma once

#include "app/core/luaobject.h"
#include "app/core/timer.h"
#include "app/stdext/saturate.h"
#include "app/util/light.h"
#include "app/util/point.h"
#include "app/util/size.h"
#include "game/base/direction.h"
#include "game/base/outfit.h"
#include "game/base/position.h"
#include "graphics/drawpool/drawpool.h"
#include "game/things/types/thingcategory.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

class AttachedEffect;
class LightView;
class LightSink;
class PainterShaderProgram;
class Texture;
class ThingType;
using AttachedEffectPtr = std::shared_ptr<AttachedEffect>;

// A decoration an attachable object carries and draws with itself: an
// animated sprite of a thing type or an image, with its own speed, opacity,
// light, placement per direction, waves, life time and sub-effects.
class AttachedEffect : public LuaObject
{
public:
    struct Placement
    {
        bool onTop{ false };
        int32_t x{ 0 };
        int32_t y{ 0 };
    };
    // A triangle wave between minimum and minimum + height (pool-scaled).
    struct Wave
    {
        bool isActive() const { return height != 0 && speed != 0; }
        uint8_t minimum{ 0 };
        uint8_t height{ 0 };
        uint16_t speed{ 0 };
        Timer timer;
    };

    // Null, with an error line, for a thing that no type table holds.
    static AttachedEffectPtr create(uint16_t thingId, uint8_t category);
    AttachedEffectPtr clone() const;

    uint16_t getId() const { return m_id; }
    void setId(uint16_t id) { m_id = id; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    uint16_t getThingId() const { return m_thingId; }
    uint8_t getThingCategory() const { return m_thingCategory; }
    void setThing(uint16_t thingId, uint8_t category);
    const std::string& getImagePath() const { return m_imagePath; }
    void setImage(const std::string& path, bool smooth);
    const std::shared_ptr<Texture>& getTexture() const { return m_texture; }

    float getSpeed() const { return m_speed / 100.0f; }
    void setSpeed(float speed) { m_speed = stdext::percent_byte(speed); }
    float getOpacity() const { return m_opacity / 100.0f; }
    void setOpacity(float opacity) { m_opacity = stdext::percent_byte(opacity); }
    int8_t getLoop() const { return m_loop; }
    void setLoop(int8_t loop) { m_loop = loop; }
    DrawOrder getDrawOrder() const { return m_drawOrder; }
    void setDrawOrder(DrawOrder order) { m_drawOrder = order; }
    uint16_t getDuration() const { return m_duration; }
    void setDuration(uint16_t duration) { m_duration = duration; }
    bool isHidedOwner() const { return m_hideOwner; }
    void setHideOwner(bool hide) { m_hideOwner = hide; }
    bool isTransform() const { return m_transform; }
    void setTransform(bool transform) { m_transform = transform; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setCanDrawOnUI(bool canDraw) { m_canDrawOnUI = canDraw; }
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation; }
    void setDisableWalkAnimation(bool disable) { m_disableWalkAnimation = disable; }
    bool isPermanent() const { return m_permanent; }
    void setPermanent(bool permanent) { m_permanent = permanent; }
    bool isFollowingOwner() const { return m_followOwner; }
    void setFollowOwner(bool follow) { m_followOwner = follow; }
    const Outfit& getSavedOutfit() const { return m_savedOutfit; }
    void setSavedOutfit(const Outfit& outfit) { m_savedOutfit = outfit; }
    const Light& getLight() const { return m_light; }
    void setLight(const Light& light) { m_light = light; }
    const Size& getSize() const { return m_size; }
    void setSize(const Size& size) { m_size = size; }
    void setShader(std::string_view name);
    const std::shared_ptr<PainterShaderProgram>& getShader() const { return m_shader; }

    Kvc::Direction getDirection() const { return m_direction; }
    // Directions above 7 become 7.
    void setDirection(Kvc::Direction direction);
    const Placement& getPlacement(uint8_t direction) const { return m_placements[std::min<uint8_t>(direction, 7)]; }
    void setOnTop(bool onTop);
    void setOffset(int16_t x, int16_t y);
    // A direction above 7 changes nothing.
    void setDirOffset(Kvc::Direction direction, int8_t x, int8_t y, bool onTop);
    void setOnTopByDir(Kvc::Direction direction, bool onTop);

    void setBounce(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_bounce, minimum, height, speed); }
    void setPulse(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_pulse, minimum, height, speed); }
    void setFade(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_fade, minimum, height, speed); }
    // The wave's value at this moment for a pool scale.
    int waveValue(const Wave& wave, float scale) const;
    const Wave& getBounce() const { return m_bounce; }
    const Wave& getPulse() const { return m_pulse; }
    const Wave& getFade() const { return m_fade; }

    void attachEffect(const AttachedEffectPtr& effect);
    const std::vector<AttachedEffectPtr>& getEffects() const { return m_effects; }
    void move(const Position& from, const Position& to);
    const Point& getMoveOffset() const { return m_moveOffset; }

    // Null without a thing id.
    ThingType* getThingType() const;
    int getPhaseToDraw();
    // Draws into the current pool; with drawThing false only the light.
    void draw(const Point& dest, bool onTop, LightSink* lightView, bool drawThing = true);

private:
    static void setWave(Wave& wave, uint8_t minimum, uint8_t height, uint16_t speed);
    void drawSubEffects(const Point& dest, bool onTop, LightSink* lightView);
    void drawThingType(ThingType& type, const Point& position, int phase, bool drawThing, LightSink* lightView);

    uint16_t m_id{ 0 };
    std::string m_name;
    uint16_t m_thingId{ 0 };
    uint8_t m_thingCategory{ ThingInvalidCategory };
    std::string m_imagePath;
    bool m_smooth{ true };
    std::shared_ptr<Texture> m_texture;
    uint32_t m_frameIndex{ 0 };
    uint8_t m_speed{ 100 };
    uint8_t m_opacity{ 100 };
    int8_t m_loop{ -1 };
    uint8_t m_lastPhase{ 0 };
    DrawOrder m_drawOrder{ DrawOrderThird };
    uint16_t m_duration{ 0 };
    bool m_hideOwner{ false };
    bool m_transform{ false };
    bool m_canDrawOnUI{ true };
    bool m_disableWalkAnimation{ false };
    bool m_permanent{ false };
    bool m_followOwner{ false };
    Outfit m_savedOutfit;
    Light m_light;
    Size m_size{ -1, -1 };
    Timer m_animationTimer;
    Kvc::Direction m_direction{ Kvc::North };
    std::array<Placement, 8> m_placements{};
    Wave m_bounce;
    Wave m_pulse;
    Wave m_fade;
    std::shared_ptr<PainterShaderProgram> m_shader;
    std::vector<AttachedEffectPtr> m_effects;
    Point m_moveOffset;
};
