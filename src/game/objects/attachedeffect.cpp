#include "game/objects/attachedeffect.h"

#include "app/core/clock.h"
#include "app/core/logger.h"
#include "app/stdext/geometryclamp.h"
#include "game/base/gameconfig.h"
#include "game/things/types/animator.h"
#include "game/things/drawing/lightsink.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/textures/animatedtexture.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/shaders/shadermanager.h"
#include "graphics/textures/texturemanager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool isValidThing(uint16_t thingId, uint8_t category)
{
    return thingId >= 1 && g_things.hasThingType(thingId, category);
}

} // namespace

AttachedEffectPtr AttachedEffect::create(uint16_t thingId, uint8_t category)
{
    if (!isValidThing(thingId, category)) {
        g_logger.error("AttachedEffectManager::getInstance({}, {}): invalid thing with id or category.", thingId, category);
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->setThing(thingId, category);
    return effect;
}

AttachedEffectPtr AttachedEffect::clone() const
{
    // LuaObject's copy gives the copy its own (empty) script fields.
    auto copy = std::make_shared<AttachedEffect>(*this);
    copy->m_frameIndex = 0;
    copy->m_animationTimer.restart();
    copy->m_bounce.timer.restart();
    copy->m_pulse.timer.restart();
    copy->m_fade.timer.restart();
    // Drawing advances a sub-effect's loops and phases: each copy has its own.
    for (AttachedEffectPtr& effect : copy->m_effects)
        effect = effect->clone();
    if (!m_imagePath.empty()) {
        copy->m_texture = g_textures.getTexture(m_imagePath, m_smooth);
        if (copy->m_texture && copy->m_texture->isAnimatedTexture())
            std::static_pointer_cast<AnimatedTexture>(copy->m_texture)->restart();
    }
    return copy;
}

void AttachedEffect::setThing(uint16_t thingId, uint8_t category)
{
    m_thingId = thingId;
    m_thingCategory = category;
}

void AttachedEffect::setImage(const std::string& path, bool smooth)
{
    m_imagePath = path;
    m_smooth = smooth;
}

void AttachedEffect::setShader(std::string_view name)
{
    m_shader = g_shaders.getShader(std::string(name));
}

void AttachedEffect::setDirection(Kvc::Direction direction)
{
    m_direction = std::min(direction, Kvc::NorthWest);
}

void AttachedEffect::setOnTop(bool onTop)
{
    for (Placement& placement : m_placements)
        placement.onTop = onTop;
}

void AttachedEffect::setOffset(int16_t x, int16_t y)
{
    for (Placement& placement : m_placements) {
        placement.x = x;
        placement.y = y;
    }
}

void AttachedEffect::setDirOffset(Kvc::Direction direction, int8_t x, int8_t y, bool onTop)
{
    if (direction > Kvc::NorthWest)
        return;
    m_placements[direction] = { onTop, x, y };
}

void AttachedEffect::setOnTopByDir(Kvc::Direction direction, bool onTop)
{
    if (direction > Kvc::NorthWest)
        return;
    m_placements[direction].onTop = onTop;
}

void AttachedEffect::setWave(Wave& wave, uint8_t minimum, uint8_t height, uint16_t speed)
{
    wave.minimum = minimum;
    wave.height = height;
    wave.speed = speed;
    wave.timer.restart();
}

int AttachedEffect::waveValue(const Wave& wave, float scale) const
{
    const float height = wave.height * scale;
    const auto period = static_cast<int64_t>(2 * height);
    // Without a period (a height below half a pixel) the wave gives no offset.
    if (period <= 0)
        return 0;
    const auto t = static_cast<int64_t>(static_cast<float>(wave.timer.ticksElapsed()) / (wave.speed / 100.0f));
    return static_cast<int>(height - std::abs(height - static_cast<float>(t % period)) + wave.minimum * scale);
}

void AttachedEffect::attachEffect(const AttachedEffectPtr& effect)
{
    if (effect)
        m_effects.push_back(effect);
}

void AttachedEffect::move(const Position& from, const Position& to)
{
    const int size = g_gameConfig.getSpriteSize();
    m_moveOffset = pixelDelta(from, to, size);
    m_animationTimer.restart();
}

ThingType* AttachedEffect::getThingType() const
{
    return m_thingId != 0 ? g_things.getRawThingType(m_thingId, m_thingCategory) : nullptr;
}

int AttachedEffect::getPhaseToDraw()
{
    if (m_texture) {
        if (!m_texture->isAnimatedTexture())
            return static_cast<int>(m_frameIndex);
        std::static_pointer_cast<AnimatedTexture>(m_texture)->get(m_frameIndex, m_animationTimer);
        return static_cast<int>(m_frameIndex);
    }
    const ThingType* type = getThingType();
    if (!type)
        return 0;
    const float factor = m_speed / 100.0f;
    const Animator* animator = type->getIdleAnimator();
    if (!animator && type->hasAttribute(ThingAttrAnimateAlways))
        animator = type->getAnimator();
    if (animator)
        return animator->phaseForTimer(m_animationTimer, factor);

    const int phases = type->getAnimationPhases();
    if (phases <= 0 || m_speed == 0)
        return 0;
    if (type->getCategory() == ThingCategoryEffect) {
        const int step = std::max(1, static_cast<int>(g_gameConfig.getEffectTicksPerFrame() / factor));
        const int64_t phase = m_animationTimer.ticksElapsed() / step;
        if (phase < phases - 1)
            return static_cast<int>(phase);
        m_animationTimer.restart();
        return phases - 1;
    }
    if (type->getCategory() == ThingCategoryCreature && type->hasAttribute(ThingAttrAnimateAlways)) {
        int duration = static_cast<int>(std::lround(1000.0 / phases / factor));
        int cycle = phases * duration;
        if (duration < 2) {
            duration = 1;
            cycle = phases;
        }
        return static_cast<int>(g_clock.millis() % cycle / duration);
    }
    return 0;
}

void AttachedEffect::drawThingType(ThingType& type, const Point& position, int phase, bool drawThing, LightSink* lightView)
{
    type.draw(position, 0, m_direction, 0, 0, phase, Color::white, drawThing, lightView);
}

void AttachedEffect::drawSubEffects(const Point& dest, bool onTop, LightSink* lightView)
{
    for (const AttachedEffectPtr& effect : m_effects)
        effect->draw(dest, onTop, lightView, true);
}

void AttachedEffect::draw(const Point& dest, bool onTop, LightSink* lightView, bool drawThing)
{
    if (m_transform)
        return;
    ThingType* type = getThingType();
    if (!type && !m_texture) {
        if (drawThing)
            drawSubEffects(dest, onTop, lightView);
        return;
    }
    const DrawPoolType poolType = g_drawPool.getCurrentType();
    if (onTop != m_placements[m_direction].onTop || (!m_canDrawOnUI && poolType == DrawPoolForeground))
        return;

    // Phases and loops advance in the map pass only; the light pass reads them.
    const int phase = drawThing ? getPhaseToDraw() : m_lastPhase;
    if (drawThing && m_loop >= 0 && phase != m_lastPhase) {
        m_lastPhase = static_cast<uint8_t>(phase);
        if (phase == 0)
            --m_loop;
    }
    if (m_loop == 0)
        return;
    if (!m_texture && (type->isNull() || type->getAnimationPhases() == 0))
        return;

    DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;
    const float scale = pool ? pool->getScaleFactor() : 1.0f;
    const bool pulse = drawThing && pool && m_pulse.isActive();
    const bool fade = drawThing && pool && m_fade.isActive();
    if (drawThing && pool) {
        if (m_shader)
            pool->setShaderProgram(m_shader, true);
        if (m_opacity < 100)
            pool->setOpacity(getOpacity(), true);
        if (pulse)
            pool->setScaleFactor(scale + waveValue(m_pulse, scale) / 100.0f);
        if (fade)
            pool->setOpacity(std::clamp(waveValue(m_fade, scale) / 100.0f, 0.0f, 1.0f));
    }

    const Placement& placement = m_placements[m_direction];
    Point position = dest - Point(static_cast<int>(placement.x * scale), static_cast<int>(placement.y * scale));
    if (!m_moveOffset.isNull() && m_duration != 0) {
        const float progress = std::min(1.0f, static_cast<float>(m_animationTimer.ticksElapsed()) / m_duration);
        position += Point(stdext::clampGeometry(static_cast<double>(static_cast<int>(m_moveOffset.x * progress) * scale)),
                          stdext::clampGeometry(static_cast<double>(static_cast<int>(m_moveOffset.y * progress) * scale)));
    }
    if (m_bounce.isActive()) {
        const int bounce = waveValue(m_bounce, scale);
        position -= Point(bounce, bounce);
    }

    if (lightView && m_light.intensity != 0)
        lightView->addLightSource(dest, m_light, 1.0f);

    const bool mapPool = poolType == DrawPoolMap && pool;
    const DrawOrder previousOrder = pool ? pool->getDrawOrder() : DrawOrderFirst;
    if (mapPool)
        pool->setDrawOrder(m_drawOrder);

    if (m_texture) {
        if (drawThing) {
            Size size = m_size.width == -1 && m_size.height == -1 ? m_texture->getSize() : m_size;
            size = Size(static_cast<int>(size.width * scale), static_cast<int>(size.height * scale));
            TexturePtr frame = m_texture;
            if (m_texture->isAnimatedTexture())
                frame = std::static_pointer_cast<AnimatedTexture>(m_texture)->get(m_frameIndex, m_animationTimer);
            if (frame)
                ThingDrawTarget::current().addTexturedRect(Rect(position, size), frame, Rect(Point(), frame->getSize()), Color::white);
        }
    } else {
        drawThingType(*type, position, phase, drawThing, lightView);
    }

    if (mapPool)
        pool->setDrawOrder(previousOrder);
    if (pulse)
        pool->setScaleFactor(scale);
    if (fade)
        pool->setOpacity(1.0f);
    if (!drawThing)
        return;
    drawSubEffects(dest, onTop, lightView);
}
