#pragma once

#include "graphics/drawpool/drawpoolmanager.h"
#include "ui/widget/uiwidget.h"

#include <vector>

namespace qentest {

// The frame-buffer steps of one foreground draw of the widget into the pane.
inline std::vector<DrawObject> frameBufferSteps(UIWidget& widget, DrawPoolType pane = DrawPoolForeground)
{
    g_drawPool.select(DrawPoolForeground);
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    pool.resetState();
    widget.drawSelf(pane);
    std::vector<DrawObject> steps;
    for (int order = 0; order < DrawOrderCount; ++order)
        for (const auto& object : pool.getObjects(static_cast<DrawOrder>(order)))
            if (object.step != DrawObject::Step::None)
                steps.push_back(object);
    pool.publishFrame();
    pool.takeFrame();
    return steps;
}

} // namespace qentest
