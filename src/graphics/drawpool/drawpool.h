#pragma once

#include "app/core/applicationdrawevents.h"
#include "app/core/timer.h"
#include "graphics/painter/drawmethod.h"
#include "graphics/painter/framebuffer.h"
#include "graphics/drawpool/pooledallocator.h"
#include "graphics/drawpool/poolstate.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum DrawOrder : uint8_t
{
    DrawOrderFirst = 0,
    DrawOrderSecond = 1,
    DrawOrderThird = 2,
    DrawOrderFourth = 3,
    DrawOrderFifth = 4,
    DrawOrderCount = 5
};

class PainterShaderProgram;
class TextureAtlas;

// Records the drawing of one layer on the thread that builds it, batched by
// state, and hands finished frames to the main thread under a spin lock.
// Pools with a frame buffer hash their frames and drop unchanged ones.
class DrawPool
{
public:
    enum OnlyOnceFlag : uint32_t
    {
        OnceOpacity = 1,
        OnceClipRect = 2,
        OnceShader = 4,
        OnceCompositionMode = 8,
        OnceBlendEquation = 16
    };
    static constexpr size_t MaxStates = 10;
    static constexpr uint16_t ShaderRefreshDelay = 50;

    static std::unique_ptr<DrawPool> create(DrawPoolType type);
    ~DrawPool();
    DrawPool(const DrawPool&) = delete;
    DrawPool& operator=(const DrawPool&) = delete;

    // State of the current state; onlyOnce restores the old value after the next add.
    void setOpacity(float opacity, bool onlyOnce = false);
    void setClipRect(const Rect& rect, bool onlyOnce = false);
    void setCompositionMode(uint32_t mode, bool onlyOnce = false);
    void setBlendEquation(uint32_t equation, bool onlyOnce = false);
    void setShaderProgram(const std::shared_ptr<PainterShaderProgram>& program, bool onlyOnce = false,
                          const std::function<void()>& action = nullptr);
    void resetOnlyOnceParameters();
    // Drops the program and its action even when it is the replace-colour
    // program, which setShaderProgram never replaces.
    void clearShaderProgram();
    void pushTransformMatrix();
    void popTransformMatrix();
    void scale(float factor);
    void translate(float x, float y);
    void rotate(float angle);
    void rotate(float x, float y, float angle);
    void setDrawOrder(DrawOrder order) { m_currentOrder = order; }
    DrawOrder getDrawOrder() const { return m_currentOrder; }
    float getOpacity() const { return currentState().opacity; }
    void setScaleFactor(float factor) { m_scaleFactor = factor; }
    float getScaleFactor() const { return m_scaleFactor; }

    // Recording.
    void add(const Color& color, const TexturePtr& texture, const DrawMethod& method, const CoordsBufferPtr& coords = nullptr);
    // A rect of a texture that outlives the frame's recording: a reference
    // is taken only when a batch must hold the texture itself.
    void addBorrowedRect(const Color& color, Texture& texture, const Rect& dest, const Rect& src);
    void addAction(std::function<void()> action, uint64_t hash = 0);
    void bindFrameBuffer(const Size& size, const Color& color = Color());
    void releaseFrameBuffer(const Rect& dest, uint8_t flip = 0);
    CoordsBufferPtr getCoordsBuffer();
    void flush();
    bool recordDrawHash(uint64_t hash);
    // Any thread: the next frame goes out even when unchanged. Only the
    // building thread touches the hashes and the refresh timer.
    void repaint();
    bool isRepaintRequested() const { return m_repaintRequested.load(std::memory_order_acquire); }

    // Frame life cycle.
    void resetState();
    void publishFrame();
    bool canRepaint() const;
    // Main thread: the published frame becomes the drawn one.
    bool takeFrame();

    DrawPoolType getType() const { return m_type; }
    bool isEnabled() const { return m_enabled.load(std::memory_order_acquire); }
    void setEnabled(bool enabled);
    bool isFrameReady() const { return m_frameReady.load(std::memory_order_acquire); }
    bool hasFrameBuffer() const { return m_hasFrameBuffer; }
    bool isAlwaysMergingByHash() const { return m_alwaysMergeByHash; }
    uint16_t getRefreshDelay() const { return m_refreshDelay; }
    const PoolState& currentState() const { return m_states[m_stateIndex]; }
    uint8_t getStateIndex() const { return m_stateIndex; }
    int8_t getFrameBufferDepth() const { return m_frameBufferDepth; }
    DrawOrder getActionOrder() const { return m_type == DrawPoolMap ? DrawOrderThird : DrawOrderFirst; }
    uint64_t getFrameHash() const { return m_frameHash; }
    uint64_t getLastFrameHash() const { return m_lastFrameHash; }
    const std::vector<DrawObject>& getObjects(DrawOrder order) const { return m_objects[order]; }
    // Main thread, after takeFrame.
    const std::vector<DrawObject>& getDrawingObjects() const { return m_drawingObjects; }
    size_t getFreeCoordsBufferCount() const { return m_freeCoordsBuffers.size(); }
    TextureAtlas* getAtlas() const { return m_atlas.get(); }
    void setAtlas(std::shared_ptr<TextureAtlas> atlas) { m_atlas = std::move(atlas); }

    // Main thread: the pool's own frame buffer (made at first use) and the
    // nested ones by depth.
    FrameBuffer* getOwnFrameBuffer();
    FrameBuffer* getFrameBuffer(uint8_t depth);
    void resizeFrameBuffer(const Size& size);
    void onBeforeDraw(std::function<void()> f) { m_beforeDraw = std::move(f); }
    void onAfterDraw(std::function<void()> f) { m_afterDraw = std::move(f); }
    void runBeforeDraw() const { if (m_beforeDraw) m_beforeDraw(); }
    void runAfterDraw() const { if (m_afterDraw) m_afterDraw(); }
    // Main thread: runs one recorded object.
    void replay(const DrawObject& object);
    // Building thread: the step that places the own frame buffer's quad.
    void addFrameBufferQuad(const Rect& dest, const Rect& src, const Color& color);

private:
    explicit DrawPool(DrawPoolType type);

    PoolState& state()
    {
        m_settingsHashValid = false;
        return m_states[m_stateIndex];
    }
    // The hash of the current state drawing texture (or its atlas) in color.
    uint64_t stateHash(const Texture* texture, const Color& color, const Texture* atlasTexture);
    // Takes a draw's hash into the frame's; false when the draw is to be dropped.
    bool recordGeometryHash(uint64_t hash, bool hasCoords);
    // False when the draw is to be dropped.
    bool updateHash(const DrawMethod& method, const Texture* texture, const Color& color, bool hasCoords,
                    const Texture* atlasTexture = nullptr);
    // owner, when given, is the shared pointer texture came in.
    void addDraw(const Color& color, Texture* texture, const TexturePtr* owner, const DrawMethod& method, const CoordsBufferPtr& coords);
    // The atlas texture is drawn from when texture is placed in the pool's
    // atlas, src then moved to its place there.
    const Texture* placeInAtlas(const Texture& texture, Rect& src) const;
    bool lowerOrdersEmpty() const;
    // The batch a draw of that state hash joins, a new one when none may.
    CoordsBuffer& batchFor(uint64_t hash, const Color& color, Texture* texture, const TexturePtr* owner, const Texture* atlasTexture);
    void appendGeometry(CoordsBuffer& buffer, const DrawMethod& method, const CoordsBufferPtr& coords);
    DrawObject& newObject(const Color& color, Texture* texture, const TexturePtr* owner, const Texture* atlasTexture = nullptr);
    uint16_t refreshPeriod() const;
    void lockObjects();
    void unlockObjects() { m_objectsLock.store(false, std::memory_order_release); }
    void recycle(CoordsBuffer* buffer);
    static void appendMerged(std::vector<DrawObject>& target, std::vector<DrawObject>& source);

    std::atomic<bool> m_enabled{ true };
    bool m_alwaysMergeByHash{ false };
    bool m_hasFrameBuffer{ false };
    int8_t m_frameBufferDepth{ -1 };
    uint16_t m_refreshDelay{ 0 };
    uint16_t m_shaderRefreshDelay{ 0 };
    uint32_t m_onlyOnceFlags{ 0 };
    uint64_t m_frameBufferBindCount{ 0 };

    float m_savedOpacity{ 1.0f };
    uint32_t m_savedBlendEquation{ PoolState::FuncAdd };
    uint32_t m_savedCompositionMode{ 0 };
    Rect m_savedClipRect;
    PainterShaderProgram* m_savedShaderProgram{ nullptr };
    std::function<void()> m_savedAction;

    std::array<PoolState, MaxStates> m_states;
    uint8_t m_stateIndex{ 0 };
    // The hash of the current state's settings and frame buffer, without a
    // draw's colour and texture; kept until the state is next touched.
    uint64_t m_settingsHash{ 0 };
    bool m_settingsHashValid{ false };
    DrawPoolType m_type;
    DrawOrder m_currentOrder{ DrawOrderFirst };
    Timer m_refreshTimer;
    uint64_t m_lastFrameHash{ 0 };
    uint64_t m_frameHash{ 0 };
    uint64_t m_lastDrawHash{ 0 };
    std::vector<Matrix3> m_transformStack;

    std::array<std::vector<DrawObject>, DrawOrderCount> m_objects;
    std::vector<DrawObject> m_flushedObjects;
    std::vector<DrawObject> m_pendingObjects;
    std::vector<DrawObject> m_drawingObjects;
    std::vector<CoordsBuffer*> m_freeCoordsBuffers;
    boost::unordered_flat_map<uint64_t, CoordsBuffer*> m_coordsBufferByHash;
    BlockCache m_controlBlocks;
    float m_scaleFactor{ 1.0f };
    float m_currentScale{ 1.0f };

    FrameBufferPtr m_frameBuffer;
    std::vector<FrameBufferPtr> m_frameBuffers;
    std::function<void()> m_beforeDraw;
    std::function<void()> m_afterDraw;
    std::shared_ptr<TextureAtlas> m_atlas;

    std::atomic<bool> m_frameReady{ false };
    std::atomic<bool> m_repaintRequested{ false };
    std::atomic<bool> m_objectsLock{ false };
};
