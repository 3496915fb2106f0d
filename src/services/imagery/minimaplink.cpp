#include "services/imagery/minimaplink.h"

#include "game/map/minimap/minimapimagery.h"
#include "services/imagery/mapimagery.h"

namespace {

class ImageryMinimap : public MinimapImagery
{
public:
    bool isEnabled() const override { return g_mapImagery.isEnabled(); }
    bool hasFloor(int floor) const override { return g_mapImagery.hasFloor(floor); }
    void draw(const Rect& screenRect, const Position& camera, float displayScale, const Color& color, float zoomScale) override
    {
        g_mapImagery.drawMinimap(screenRect, camera, displayScale, color, zoomScale);
    }
    void terminate() override { g_mapImagery.terminate(); }
};

}

MinimapImagery& imageryForMinimap()
{
    static ImageryMinimap link;
    return link;
}
