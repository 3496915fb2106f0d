#include "game/creatures/creature.h"

#include "app/core/clock.h"
#include "game/base/gameconfig.h"
#include "game/session/mapservices.h"
#include "game/creatures/outfitmasks.h"
#include "game/creatures/paperdoll.h"
#include "game/things/types/animator.h"
#include "game/things/drawing/lightsink.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "game/things/types/thingtype.h"
#include "game/things/types/thingtypemanager.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/painter.h"
#include "graphics/painter/paintershaderprogram.h"
#include "graphics/shaders/shadermanager.h"
#include "net/gamehook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Creature type 5 stays hidden but is drawn even when dead.
constexpr uint8_t HiddenType = 5;
constexpr uint16_t LastVersionDrawingDead = 1272;
constexpr uint8_t BrightLight = 64;
constexpr uint8_t WhiteLightColor = 215;

int scaled(int value, float scale)
{
    return static_cast<int>(static_cast<float>(value) * scale);
}

Point scaled(const Point& point, float scale)
{
    return { scaled(point.x, scale), scaled(point.y, scale) };
}

DrawPool* currentPool()
{
    return g_drawPool.isValid() ? g_drawPool.getCurrentPool() : nullptr;
}

// Only the map pass moves a shared animation; other passes read where it stands.
int animatorPhase(const Animator& animator)
{
    if (ThingDrawTarget::current().currentType() != DrawPoolMap)
        return animator.getCurrentPhase();
    return const_cast<Animator&>(animator).phaseToDraw();
}

// The mount's creature type, null without a mount or for an id no type has.
ThingType* mountType(const Outfit& outfit)
{
    if (outfit.getMount() == 0)
        return nullptr;
    const ThingTypePtr& type = g_things.getThingType(outfit.getMount(), ThingCategoryCreature);
    return type && !type->isNull() ? type.get() : nullptr;
}

int64_t clockPhase(int64_t ticksPerFrame, int64_t phases)
{
    const int64_t ticks = std::max<int64_t>(1, ticksPerFrame);
    return g_clock.millis() % (ticks * phases) / ticks;
}

} // namespace

Point Creature::getDisplacement() const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return { 8, 8 };
    if (m_outfit.getCategory() == ThingCategoryItem)
        return {};
    return Thing::getDisplacement();
}

Point Creature::getMountedDisplacement() const
{
    if (m_outfit.getCategory() == ThingCategoryCreature) {
        if (const ThingType* mount = mountType(m_outfit))
            return mount->getDisplacement();
        // getDisplacement of a creature look, its type read inline: each step asks.
        const ThingType* type = getRawThingType();
        return type ? type->getDisplacement() : Point();
    }
    return getDisplacement();
}

int Creature::getDisplacementX() const
{
    return getMountedDisplacement().x;
}

int Creature::getDisplacementY() const
{
    return getMountedDisplacement().y;
}

int Creature::getExactSize(int /*layer*/, int /*xPattern*/, int yPattern, int /*zPattern*/, int /*animationPhase*/)
{
    if (const uint8_t cached = m_exactSize.load(std::memory_order_relaxed))
        return cached;
    int size = 0;
    if (const ThingTypePtr& type = getThingType()) {
        if (m_outfit.getCategory() == ThingCategoryCreature) {
            const int zPattern = m_outfit.getMount() != 0 ? 1 : 0;
            for (int layer = 0; layer < type->getLayers(); ++layer)
                size = std::max(size, type->getExactSize(layer, 0, yPattern, zPattern, 0));
        } else {
            size = type->getExactSize(0, 0, 0, 0, 0);
        }
    }
    const auto result = static_cast<uint8_t>(std::clamp<int>(size, g_gameConfig.getSpriteSize(), 255));
    m_exactSize.store(result, std::memory_order_relaxed);
    return result;
}

Light Creature::getLight() const
{
    return lightWith(getThingType().get());
}

Light Creature::lightWith(const ThingType* type) const
{
    const Light typeLight = type ? type->getLight() : Light();
    if (m_light.color != 0 && m_light.intensity >= typeLight.intensity)
        return m_light;
    return typeLight;
}

bool Creature::hasLight() const
{
    return hasLightWith(getThingType().get());
}

bool Creature::hasLightWith(const ThingType* type) const
{
    return (type && type->hasLight()) || lightWith(type).intensity != 0;
}

uint16_t Creature::getPhaseToDraw(bool mount)
{
    if (!canAnimate())
        return 0;
    const ThingType* type = mount ? mountType(m_outfit) : getThingType().get();
    if (!type)
        return 0;

    if (const Animator* idle = type->getIdleAnimator()) {
        // The walk phases follow the idle ones.
        if (m_walkAnimationPhase != 0)
            return static_cast<uint16_t>(m_walkAnimationPhase + idle->getAnimationPhases() - 1);
        return static_cast<uint16_t>(animatorPhase(*idle));
    }

    if (type->isAnimateAlways()) {
        const Animator* animator = type->getAnimator();
        int offset = 0;
        if (animator)
            offset = std::max(0, static_cast<int>(type->getTextures().size()) - animator->getAnimationPhases());
        if (animator)
            return static_cast<uint16_t>(offset + animatorPhase(*animator));
        const int phases = type->getAnimationPhases();
        if (phases <= 0)
            return 0;
        int64_t frame = std::lround(1000.0 / phases);
        int64_t cycle = phases * frame;
        if (frame < 2) {
            frame = 1;
            cycle = phases;
        }
        return static_cast<uint16_t>(offset + g_clock.millis() % cycle / frame);
    }

    return isDisabledWalkAnimation() ? 0 : m_walkAnimationPhase;
}

void Creature::draw(const Point& dest, bool drawThings, LightSink* /*lightView*/)
{
    if ((isInvisible() && !isPlayer()) || !canDraw())
        return;
    if (m_healthPercent == 0 && m_type != HiddenType && g_gameHook.getClientVersion() > LastVersionDrawingDead)
        return;
    if (!drawThings)
        return;

    ThingDrawTarget& target = ThingDrawTarget::current();
    const float scale = target.scaleFactor();
    const int spriteSize = g_gameConfig.getSpriteSize();
    const Point displacement = getDisplacement();

    if (m_showTimedSquare) {
        const int width = std::max(1, static_cast<int>(2 * scale));
        const int side = static_cast<int>(28 * scale);
        const Point corner = dest + scaled(m_walkOffset - displacement + Point(2, 2), scale);
        target.addBoundingRect(Rect(corner, corner + Point(side - 1, side - 1)), m_timedSquareColor, static_cast<uint16_t>(width));
    }
    if (m_showStaticSquare) {
        const int width = std::max(1, static_cast<int>(2 * scale));
        const int side = static_cast<int>(static_cast<float>(spriteSize) * scale);
        const Point corner = dest + scaled(m_walkOffset - displacement, scale);
        target.addBoundingRect(Rect(corner, corner + Point(side - 1, side - 1)), m_staticSquareColor, static_cast<uint16_t>(width));
    }

    Point origin = dest + scaled(m_walkOffset, scale);

    // A thing scaled beyond 1 grows around its centre.
    DrawPool* pool = currentPool();
    const float grown = scale + (getScaleFactor() - 1.0f);
    if (pool && grown != scale) {
        pool->setScaleFactor(grown);
        const Point half((displacement.x + spriteSize) / 2, (displacement.y + spriteSize) / 2);
        origin -= scaled(half, grown - scale);
    }

    // The map keeps its own picture: the creature's tint is a widget's.
    drawPass(origin, Color::white, true);
    if (isMarked())
        drawPass(origin, getMarkedColor(), false);
    else if (isHighlighted())
        drawPass(origin, getHighlightColor(), false);

    if (pool && grown != scale)
        pool->setScaleFactor(scale);
}

Point Creature::bounceOffset(float scale) const
{
    if (m_bounceHeight == 0 || m_bounceSpeed == 0)
        return {};
    const float height = static_cast<float>(m_bounceHeight) * scale;
    const float minimum = static_cast<float>(m_bounceMinHeight) * scale;
    const auto period = static_cast<int64_t>(2 * height);
    // A height scaled below half a pixel has no wave to ride.
    if (period == 0)
        return {};
    const auto ticks = static_cast<int64_t>(static_cast<float>(m_bounceTimer.ticksElapsed()) / (m_bounceSpeed / 100.0f));
    const int v = static_cast<int>(height - std::abs(height - static_cast<float>(ticks % period)) + minimum);
    return { v, v };
}

void Creature::drawPass(const Point& origin, const Color& color, bool normal)
{
    const float scale = ThingDrawTarget::current().scaleFactor();
    Point point = origin;
    if (m_jumpOffset.x != 0 || m_jumpOffset.y != 0)
        point -= Point(static_cast<int>(std::roundf(m_jumpOffset.x * scale)), static_cast<int>(std::roundf(m_jumpOffset.y * scale)));
    else
        point -= bounceOffset(scale);

    DrawPool* pool = currentPool();
    if (normal)
        drawAttachedEffect(origin, point, nullptr, false);
    else if (pool && g_painter)
        pool->setShaderProgram(g_painter->getReplaceColorProgram());

    if (!isOwnerHidden())
        drawLook(point, color, normal);

    if (!normal) {
        if (pool)
            pool->clearShaderProgram();
        return;
    }
    drawAttachedEffect(origin, point, nullptr, true);
    drawAttachedParticlesEffect(origin);
}

void Creature::drawLook(Point point, const Color& color, bool normal)
{
    const ThingTypePtr& outfitType = getThingType();
    if (!outfitType)
        return;
    ThingType& type = *outfitType;
    const float scale = ThingDrawTarget::current().scaleFactor();
    DrawPool* pool = currentPool();
    const std::shared_ptr<PainterShaderProgram> shader = normal ? getShader() : nullptr;

    if (m_outfit.getCategory() != ThingCategoryCreature) {
        const int phases = type.getAnimationPhases();
        int phase = 0;
        if (m_outfit.getCategory() == ThingCategoryItem) {
            if (const Animator* idle = type.getIdleAnimator())
                phase = animatorPhase(*idle);
            else if (phases > 1)
                phase = static_cast<int>(clockPhase(g_gameConfig.getItemTicksPerFrame(), phases));
        } else {
            // The first phase of an effect look is never shown.
            const int shown = std::max(1, phases - 2);
            const int step = shown > 1 ? static_cast<int>(clockPhase(g_gameConfig.getInvisibleTicksPerFrame(), shown)) : 0;
            phase = std::min(shown, step + 1);
        }
        if (pool && shader)
            pool->setShaderProgram(shader, true);
        type.draw(point - scaled(getDisplacement(), scale), 0, 0, 0, 0, phase, color, true, nullptr);
        return;
    }

    const int phase = getPhaseToDraw(false);
    const bool mounted = m_outfit.getMount() != 0;
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        paperdoll->draw(point, phase, mounted, false, true, color, nullptr);

    if (ThingType* mount = mountType(m_outfit)) {
        point -= scaled(mount->getDisplacement(), scale);
        if (normal && pool && m_mountShaderId != 0)
            if (const auto mountShader = g_shaders.getShaderById(m_mountShaderId))
                pool->setShaderProgram(mountShader, true);
        mount->draw(point, 0, m_patternX, 0, 0, getPhaseToDraw(true), color, true, nullptr);
        point += scaled(getDisplacement(), scale);
    }

    if (shader && shader->isUsingFramebuffer()) {
        ThingDrawTarget& target = ThingDrawTarget::current();
        const int spriteSize = g_gameConfig.getSpriteSize();
        const int side = static_cast<int>(static_cast<float>(std::max(2, type.getWidth() * type.getHeight()) * spriteSize) * scale);
        const int inset = static_cast<int>((side - type.getExactSize()) * 0.5);
        if (pool)
            pool->setShaderProgram(shader, true);
        target.bindFrameBuffer(Size(side, side));
        drawOutfitLayers(type, Point(inset, inset), phase, color, normal);
        target.releaseFrameBuffer(Rect(point - Point(inset, inset), Size(side, side)));
        if (pool)
            pool->clearShaderProgram();
    } else {
        drawOutfitLayers(type, point, phase, color, normal);
    }

    for (const PaperdollPtr& paperdoll : m_paperdolls)
        paperdoll->draw(point, phase, mounted, true, true, color, nullptr);
}

void Creature::drawOutfitLayers(ThingType& type, const Point& at, int phase, const Color& color, bool normal)
{
    DrawPool* pool = currentPool();
    const std::shared_ptr<PainterShaderProgram> shader = normal ? getShader() : nullptr;
    const bool masked = normal && m_drawOutfitColor && type.getLayers() > 1;
    for (int y = 0; y < type.getNumPatternY(); ++y) {
        // Pattern y shows addon bit y - 1.
        if (y > 0 && (y > 8 || (m_outfit.getAddons() >> (y - 1) & 1) == 0))
            continue;
        if (pool && shader && !shader->isUsingFramebuffer())
            pool->setShaderProgram(shader, true);
        type.draw(at, 0, m_patternX, y, m_patternZ, phase, color, true, nullptr);
        if (masked)
            drawOutfitMasks(type, at, m_patternX, y, m_patternZ, phase,
                        { m_outfit.getHeadColor(), m_outfit.getBodyColor(), m_outfit.getLegsColor(), m_outfit.getFeetColor() });
    }
}

void Creature::drawLight(const Point& dest, LightSink* lightView)
{
    if (!lightView)
        return;
    const float scale = ThingDrawTarget::current().scaleFactor();
    Light light = getLight();
    bool lit = light.intensity != 0;
    if (isLocalPlayer() &&
        (mapServices().getWorldLight().intensity < BrightLight || getPosition().z > g_gameConfig.getMapSeaFloor())) {
        // The player always sees a little around itself in the dark.
        if (light.intensity == 0)
            light.intensity = 2;
        else if (light.color == 0 || light.color > WhiteLightColor)
            light.color = WhiteLightColor;
        lit = true;
    }
    if (lit) {
        const int half = g_gameConfig.getSpriteSize() / 2;
        lightView->addLightSource(dest + scaled(m_walkOffset + Point(half, half), scale), light, 1.0f);
    }
    drawAttachedLightEffect(dest + scaled(m_walkOffset, scale), lightView);
    const bool mounted = m_outfit.getMount() != 0;
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        paperdoll->drawLight(dest, mounted, lightView);
}

void Creature::drawOutfit(const Rect& destRect, uint8_t size, bool centered)
{
    if (!canDraw())
        return;
    const int spriteSize = g_gameConfig.getSpriteSize();
    int shown = getExactSize();
    if (!g_gameConfig.isUseCropSizeForUIDraw())
        shown = std::max(shown, getRealSize());

    ThingDrawTarget& target = ThingDrawTarget::current();
    target.bindFrameBuffer(Size(2 * spriteSize, 2 * spriteSize));
    const int corner = centered ? shown + (2 * spriteSize - shown) / 2 - spriteSize : spriteSize;
    const Point origin = getDisplacement() + Point(corner, corner);
    drawPass(origin, getColor(), true);
    if (isMarked())
        drawPass(origin, getMarkedColor(), false);
    else if (isHighlighted())
        drawPass(origin, getHighlightColor(), false);
    target.releaseFrameBuffer(size == 0 ? destRect : Rect(destRect.topLeft(), Size(size, size)));
}
