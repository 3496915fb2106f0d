// Drawing a thing type's cells and the sizes its cells answer.
#include "game/things/types/thingtype.h"

#include "app/core/clock.h"
#include "game/things/drawing/lightsink.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "net/gamehook.h"

#include <algorithm>
#include <optional>

namespace {

int scaled(int value, float scale)
{
    return static_cast<int>(static_cast<float>(value) * scale);
}

}

void ThingType::draw(const Point& dest, int layer, int xPattern, int yPattern, int zPattern, int phase, const Color& color,
                     bool drawImage, LightSink* lights)
{
    if (m_null || m_animationPhases == 0)
        return;
    ThingDrawTarget& target = ThingDrawTarget::current();
    if (phase < 0 || layer < 0 || xPattern < 0 || yPattern < 0 || zPattern < 0) {
        target.resetOnlyOnceParameters();
        return;
    }

    // A pass that draws no image wants only the light's place.
    if (!drawImage && !(lights && hasLight())) {
        target.resetOnlyOnceParameters();
        return;
    }

    const TextureData& entry = getTexture(phase < m_animationPhases ? phase : phase % m_animationPhases);
    const int64_t cellIndex = ((int64_t{ layer } * m_numPatternZ + zPattern) * m_numPatternY + yPattern) * m_numPatternX + xPattern;
    // The slot's lock holds the texture through the add: the processing
    // thread may release the type's textures while other threads draw it.
    const std::optional<Rect> drawn = entry.texture.use([&](Texture* texture) -> std::optional<Rect> {
        if (!texture || cellIndex >= static_cast<int64_t>(entry.cells.size()))
            return std::nullopt;
        const TextureCell& cell = entry.cells[static_cast<size_t>(cellIndex)];

        const float scale = target.scaleFactor();
        const int spriteSize = g_gameHook.getSpriteSize();
        const int left = scaled(cell.opaqueOffset.x - m_displacement.x - (m_size.width - 1) * spriteSize, scale) + dest.x;
        const int top = scaled(cell.opaqueOffset.y - m_displacement.y - (m_size.height - 1) * spriteSize, scale) + dest.y;
        const Rect rect(left, top, scaled(cell.opaqueRect.width(), scale), scaled(cell.opaqueRect.height(), scale));

        if (drawImage) {
            Color tint = color;
            if (const float opacity = getOpacity(); opacity < 1.0f)
                tint.setAlpha(opacity);
            if (target.isFrameBufferShader())
                drawWithFrameBuffer(texture->shared_from_this(), rect, cell, tint);
            else
                target.addBorrowedTexturedRect(rect, *texture, cell.opaqueRect, tint);
        } else {
            target.resetOnlyOnceParameters();
        }
        return rect;
    });
    if (!drawn) {
        target.resetOnlyOnceParameters();
        return;
    }

    if (lights && hasLight())
        lights->addLightSource(drawn->center(), m_light, 1.0f);
}

void ThingType::drawWithFrameBuffer(const std::shared_ptr<Texture>& texture, const Rect& dest, const TextureCell& cell, const Color& color)
{
    ThingDrawTarget& target = ThingDrawTarget::current();
    if (!dest.isValid()) {
        target.resetOnlyOnceParameters();
        return;
    }
    // Room around the cell for what the shader draws beyond its pixels,
    // with the cell in the middle.
    const int side = static_cast<int>(static_cast<float>(std::max(2, m_size.width * m_size.height) * g_gameHook.getSpriteSize()) *
                                      target.scaleFactor());
    const int marginX = (side - dest.width()) / 2;
    const int marginY = (side - dest.height()) / 2;
    target.drawThroughFrameBuffer(Size(side, side), Rect(marginX, marginY, dest.width(), dest.height()), texture, cell.opaqueRect,
                                  color, Rect(dest.left() - marginX, dest.top() - marginY, side, side));
}

int ThingType::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int phase)
{
    if (m_null || phase < 0 || phase >= m_animationPhases)
        return 0;
    const TextureData& entry = getTexture(phase);
    if (!entry.texture.peek() || entry.cells.empty())
        return 0;
    const int64_t cellIndex = ((int64_t{ layer } * m_numPatternZ + zPattern) * m_numPatternY + yPattern) * m_numPatternX + xPattern;
    const auto last = static_cast<int64_t>(entry.cells.size()) - 1;
    const TextureCell& cell = entry.cells[static_cast<size_t>(std::clamp<int64_t>(cellIndex, 0, last))];
    return std::max(cell.cellRect.width() - cell.opaqueOffset.x, cell.cellRect.height() - cell.opaqueOffset.y);
}

int ThingType::getExactHeight()
{
    if (m_null)
        return 0;
    if (const uint8_t cached = m_exactHeight.load(std::memory_order_relaxed); cached != 0)
        return cached;
    const TextureData& entry = getTexture(0);
    if (!entry.texture.peek() || entry.cells.empty())
        return 0;
    const TextureCell& cell = entry.cells.front();
    const auto height = static_cast<uint8_t>(cell.cellRect.height() - cell.opaqueOffset.y);
    m_exactHeight.store(height, std::memory_order_relaxed);
    return height;
}

bool ThingType::releaseIdleTextures(int64_t idleMillis)
{
    // A type never looked at has nothing to drop.
    const TextureData* entries = m_textures.made();
    if (!entries || !entries->texture.peek())
        return false;
    if (g_clock.millis() - m_textures.lastUse() <= idleMillis)
        return false;
    for (TextureData& entry : m_textures)
        entry.texture.store(nullptr);
    return true;
}
