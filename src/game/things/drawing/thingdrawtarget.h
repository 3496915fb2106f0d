#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "graphics/drawpool/drawpool.h"

#include <cstdint>
#include <memory>

class CachedText;
class Texture;

// What drawing a thing asks of the draw pools. The default target is the
// thread's current pool in g_drawPool; tests put a recorder in its place.
class ThingDrawTarget
{
public:
    virtual ~ThingDrawTarget() = default;

    virtual float scaleFactor() const = 0;
    virtual DrawPoolType currentType() const = 0;
    virtual bool isFrameBufferShader() const = 0;
    virtual void addTexturedRect(const Rect& dest, const std::shared_ptr<Texture>& texture, const Rect& src, const Color& color) = 0;
    // The same for a texture the caller keeps alive while the frame is
    // built: the target takes its own reference only where it keeps one.
    virtual void addBorrowedTexturedRect(const Rect& dest, Texture& texture, const Rect& src, const Color& color);
    virtual void resetOnlyOnceParameters() = 0;
    // Draws the texture's src at `inner` into a temporary frame buffer of
    // `size`, then the buffer into dest with the pool's state: its once-only
    // values apply to that last draw alone.
    virtual void drawThroughFrameBuffer(const Size& size, const Rect& inner, const std::shared_ptr<Texture>& texture,
                                        const Rect& src, const Color& color, const Rect& dest) = 0;
    // Things drawn later in a higher order land above the lower orders.
    virtual void setDrawOrder(DrawOrder order) = 0;
    virtual DrawOrder drawOrder() const = 0;
    virtual void addFilledRect(const Rect& dest, const Color& color) = 0;
    virtual void addBoundingRect(const Rect& dest, const Color& color, uint16_t lineWidth) = 0;
    // Adds between the two land in a buffer of `size`, which then goes
    // into dest with the pool's state as it stands at the release.
    virtual void bindFrameBuffer(const Size& size) = 0;
    virtual void releaseFrameBuffer(const Rect& dest) = 0;
    virtual void addText(CachedText& text, const Rect& dest, const Color& color) = 0;
    // Whatever comes next is drawn after everything added so far, whatever
    // the orders of either.
    virtual void flush() = 0;

    // The target things draw into now; never null.
    static ThingDrawTarget& current();
    // Null restores the draw pools.
    static void setCurrent(ThingDrawTarget* target);
};
