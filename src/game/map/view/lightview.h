#pragma once

#include "app/util/color.h"
#include "app/util/light.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "game/things/drawing/lightsink.h"
#include "graphics/painter/coordsbuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class DrawPool;
class Texture;

// The darkness over a map view: one texel per tile from the ambient colour
// and the frame's light sources, drawn over the map with a multiply blend.
// Sources, shades and texels belong to the task that builds the light pool;
// the upload runs on the main thread when the pool is drawn.
class LightView : public LightSink
{
public:
    struct LightSource
    {
        Light light;
        Point position;
        float brightness{ 1.0f };
    };

    // pool null: the light pool of g_drawPool.
    explicit LightView(const Size& size, DrawPool* pool = nullptr);
    ~LightView() override;
    LightView(const LightView&) = delete;
    LightView& operator=(const LightView&) = delete;

    void resize(const Size& size, uint16_t tileSize);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isDark() const { return m_dark; }
    void setDark(bool dark) { m_dark = dark; }
    const Color& getGlobalColor() const { return m_globalColor; }
    void setGlobalColor(const Color& color) { m_globalColor = color; }

    void clear();
    void addLightSource(const Point& point, const Light& light, float brightness = 1.0f) override;
    void setShade(const Point& point);
    void draw(const Rect& dest, const Rect& src);

    // The texels of the current sources into the back buffer.
    void updatePixels();
    const std::vector<uint8_t>& getPixels() const { return m_backPixels; }
    // Frames whose lights changed, so that their texels were computed.
    uint64_t getComputedFrames() const { return m_computedFrames; }

    const Size& getSize() const { return m_size; }
    uint16_t getTileSize() const { return m_tileSize; }
    const std::vector<LightSource>& getSources() const { return m_sources; }
    DrawPool* getPool() const { return m_pool; }
    std::shared_ptr<Texture> getTexture() const;

private:
    // What the main thread reads when the pool is drawn.
    struct Overlay
    {
        void lock();
        void unlock() { busy.store(false, std::memory_order_release); }
        void drawOnMainThread();

        std::atomic<bool> busy{ false };
        // Under the lock.
        std::shared_ptr<Texture> texture;
        std::vector<uint8_t> frontPixels;
        Size frontSize;
        bool pixelsReady{ false };
        Rect dest;
        Rect src;
        uint16_t tileSize{ 32 };
        // Main thread only.
        CoordsBuffer coords;
        Rect drawnDest;
        Rect drawnSrc;
        uint16_t drawnTileSize{ 0 };
    };

    size_t tileIndex(const Point& point) const;

    DrawPool* m_pool;
    bool m_dark{ false };
    Size m_size;
    uint16_t m_tileSize{ 32 };
    Color m_globalColor{ Color::white };
    uint64_t m_lastContentHash{ 0 };
    uint64_t m_computedFrames{ 0 };
    std::vector<uint64_t> m_tileStart;
    std::vector<LightSource> m_sources;
    std::vector<uint8_t> m_backPixels;
    // Sources near the row being lit, rebuilt per row.
    std::vector<uint32_t> m_rowSources;
    std::shared_ptr<Overlay> m_overlay;
    uint64_t m_overlayId{ 0 };
};
