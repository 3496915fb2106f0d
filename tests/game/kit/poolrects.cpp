#include "poolrects.h"

#include "graphics/drawpool/drawpool.h"

#include <algorithm>
#include <span>

namespace qentest {

std::vector<PoolRect> poolRects(const DrawPool& pool)
{
    std::vector<PoolRect> out;
    for (int order = 0; order < DrawOrderCount; ++order) {
        for (const DrawObject& object : pool.getObjects(static_cast<DrawOrder>(order))) {
            if (!object.coords)
                continue;
            const std::span<const float> v = object.coords->getVertexArray().data();
            for (size_t at = 0; at + 12 <= v.size(); at += 12) {
                float x1 = v[at], y1 = v[at + 1], x2 = v[at], y2 = v[at + 1];
                for (size_t i = at; i < at + 12; i += 2) {
                    x1 = std::min(x1, v[i]);
                    x2 = std::max(x2, v[i]);
                    y1 = std::min(y1, v[i + 1]);
                    y2 = std::max(y2, v[i + 1]);
                }
                PoolRect rect;
                rect.dest = Rect::fromCorners(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2) - 1, static_cast<int>(y2) - 1);
                rect.clip = object.state.clipRect;
                rect.texture = object.state.texture;
                rect.textureId = object.state.textureId;
                rect.color = object.state.color;
                rect.opacity = object.state.opacity;
                out.push_back(rect);
            }
        }
    }
    return out;
}

} // namespace qentest
