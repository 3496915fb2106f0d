#include "game/map/widgets/widgetthing.h"

#include "game/base/gameconfig.h"
#include "game/objects/thing.h"
#include "game/things/types/thingtype.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/shaders/shadermanager.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <limits>

namespace widgetthing {

void drawUnder(UIWidget& widget)
{
    // Below this the background would not show.
    if (widget.getBackgroundColor().aF() > 0.003f)
        widget.drawBackground(widget.getRect());
    widget.drawImage(widget.getRect());
}

void drawOver(UIWidget& widget)
{
    widget.drawBorder(widget.getRect());
    widget.drawIcon(widget.getRect());
    widget.drawText(widget.getRect());
}

uint16_t typeId(int id)
{
    return id >= 0 && id <= std::numeric_limits<uint16_t>::max() ? static_cast<uint16_t>(id) : 0;
}

int exactSize(const Thing& thing)
{
    const ThingTypePtr& type = thing.getThingType();
    return type ? type->getExactSize(0, 0, 0, 0, 0) : 0;
}

void applyShader(Thing* thing, const std::string& name)
{
    if (thing)
        thing->setShader(name);
}

bool hasShader(const Thing* thing)
{
    return thing && thing->getShaderId() != 0 && g_shaders.getShaderById(thing->getShaderId()) != nullptr;
}

void drawThroughFrameBuffer(Thing& thing, int exactSize, const Rect& dest, uint8_t flip)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    const int spriteSize = g_gameConfig.getSpriteSize();
    const int size = std::max(exactSize, spriteSize);
    pool->bindFrameBuffer(Size(size, size), Color::white);
    thing.draw(Point(size - spriteSize, size - spriteSize) + thing.getDisplacement(), true, nullptr);
    pool->releaseFrameBuffer(dest, flip);
}

}
