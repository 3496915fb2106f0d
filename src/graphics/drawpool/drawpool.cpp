#include "graphics/drawpool/drawpool.h"

#include "app/core/logger.h"
#include "graphics/drawpool/drawhash.h"
#include "graphics/painter/painter.h"
#include "graphics/painter/paintershaderprogram.h"
#include "graphics/textures/textureatlas.h"

#include <GL/glew.h>

#include <immintrin.h>

#include <cmath>

namespace {

constexpr uint32_t White = 0xFFFFFFFF;

const PainterShaderProgram* replaceColorProgram()
{
    return g_painter ? g_painter->getReplaceColorProgram().get() : nullptr;
}

// Merges when the last object of the target and the first of the source
// are batches of one state.
bool canMerge(const DrawObject& last, const DrawObject& first)
{
    return last.coords && first.coords && last.state.hash == first.state.hash;
}

}

std::unique_ptr<DrawPool> DrawPool::create(DrawPoolType type)
{
    std::unique_ptr<DrawPool> pool(new DrawPool(type));
    switch (type) {
    case DrawPoolMap:
        pool->m_hasFrameBuffer = true;
        break;
    case DrawPoolMapLayer:
    case DrawPoolForegroundMap:
        pool->m_alwaysMergeByHash = true;
        pool->m_refreshDelay = 2;
        break;
    case DrawPoolForeground:
        pool->m_hasFrameBuffer = true;
        pool->m_refreshDelay = 100;
        break;
    default:
        break;
    }
    return pool;
}

DrawPool::DrawPool(DrawPoolType type) : m_type(type)
{
    m_freeCoordsBuffers.reserve(64);
    m_transformStack.reserve(MaxStates);
}

DrawPool::~DrawPool()
{
    // Buffers held only by this pool's lists come back before it goes.
    m_enabled = false;
    for (auto& list : m_objects)
        list.clear();
    m_flushedObjects.clear();
    m_pendingObjects.clear();
    m_drawingObjects.clear();
    for (CoordsBuffer* buffer : m_freeCoordsBuffers)
        delete buffer;
}

void DrawPool::setEnabled(bool enabled)
{
    if (isEnabled() == enabled)
        return;
    m_enabled.store(enabled, std::memory_order_release);
    if (enabled)
        return;
    for (CoordsBuffer* buffer : m_freeCoordsBuffers)
        delete buffer;
    m_freeCoordsBuffers.clear();
}

void DrawPool::setOpacity(float opacity, bool onlyOnce)
{
    if (onlyOnce && !(m_onlyOnceFlags & OnceOpacity)) {
        m_onlyOnceFlags |= OnceOpacity;
        m_savedOpacity = state().opacity;
    }
    state().opacity = opacity;
}

void DrawPool::setClipRect(const Rect& rect, bool onlyOnce)
{
    if (onlyOnce && !(m_onlyOnceFlags & OnceClipRect)) {
        m_onlyOnceFlags |= OnceClipRect;
        m_savedClipRect = state().clipRect;
    }
    state().clipRect = rect;
}

void DrawPool::setCompositionMode(uint32_t mode, bool onlyOnce)
{
    if (onlyOnce && !(m_onlyOnceFlags & OnceCompositionMode)) {
        m_onlyOnceFlags |= OnceCompositionMode;
        m_savedCompositionMode = state().compositionMode;
    }
    state().compositionMode = mode;
}

void DrawPool::setBlendEquation(uint32_t equation, bool onlyOnce)
{
    if (onlyOnce && !(m_onlyOnceFlags & OnceBlendEquation)) {
        m_onlyOnceFlags |= OnceBlendEquation;
        m_savedBlendEquation = state().blendEquation;
    }
    state().blendEquation = equation;
}

void DrawPool::setShaderProgram(const std::shared_ptr<PainterShaderProgram>& program, bool onlyOnce,
                                const std::function<void()>& action)
{
    // Clearing a state that holds no program changes nothing.
    if (!program && !onlyOnce && !state().shaderProgram && !state().action)
        return;
    const PainterShaderProgram* replace = replaceColorProgram();
    if (replace && state().shaderProgram == replace)
        return;
    if (onlyOnce && !(m_onlyOnceFlags & OnceShader)) {
        m_onlyOnceFlags |= OnceShader;
        m_savedShaderProgram = state().shaderProgram;
        m_savedAction = state().action;
    }
    if (program) {
        if (program.get() != replace)
            m_shaderRefreshDelay = ShaderRefreshDelay;
        state().shaderProgram = program.get();
        state().action = action;
    } else {
        state().shaderProgram = nullptr;
        state().action = nullptr;
    }
}

void DrawPool::clearShaderProgram()
{
    state().shaderProgram = nullptr;
    state().action = nullptr;
}

void DrawPool::resetOnlyOnceParameters()
{
    if (m_onlyOnceFlags == 0)
        return;
    PoolState& current = state();
    if (m_onlyOnceFlags & OnceOpacity)
        current.opacity = m_savedOpacity;
    if (m_onlyOnceFlags & OnceBlendEquation)
        current.blendEquation = m_savedBlendEquation;
    if (m_onlyOnceFlags & OnceClipRect)
        current.clipRect = m_savedClipRect;
    if (m_onlyOnceFlags & OnceCompositionMode)
        current.compositionMode = m_savedCompositionMode;
    if (m_onlyOnceFlags & OnceShader) {
        current.shaderProgram = m_savedShaderProgram;
        current.action = m_savedAction;
    }
    m_onlyOnceFlags = 0;
}

void DrawPool::pushTransformMatrix()
{
    m_transformStack.push_back(state().transformMatrix);
}

void DrawPool::popTransformMatrix()
{
    if (m_transformStack.empty()) {
        g_logger.traceError("popTransformMatrix without a pushed matrix");
        return;
    }
    state().transformMatrix = m_transformStack.back();
    m_transformStack.pop_back();
}

void DrawPool::scale(float factor)
{
    if (factor == m_currentScale)
        return;
    // Relative to the scale already in the transform, so a rotation or
    // translation in it stays.
    const float ratio = factor / m_currentScale;
    m_currentScale = factor;
    state().transformMatrix = state().transformMatrix * Matrix3(ratio, 0, 0, 0, ratio, 0, 0, 0, 1);
}

void DrawPool::translate(float x, float y)
{
    state().transformMatrix = state().transformMatrix * Matrix3(1, 0, x, 0, 1, y, 0, 0, 1).transposed();
}

void DrawPool::rotate(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    state().transformMatrix = state().transformMatrix * Matrix3(c, -s, 0, s, c, 0, 0, 0, 1).transposed();
}

void DrawPool::rotate(float x, float y, float angle)
{
    translate(-x, -y);
    rotate(angle);
    translate(x, y);
}

uint64_t DrawPool::stateHash(const Texture* texture, const Color& color, const Texture* atlasTexture)
{
    // Every change of the state goes through state(), which drops this.
    if (!m_settingsHashValid) {
        const PoolState& current = currentState();
        uint64_t h = m_frameBufferDepth >= 0 ? m_frameBufferBindCount + 0x9E3779B9 : 0;
        if (current.blendEquation != PoolState::FuncAdd)
            h = drawhash::combine(h, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(current.blendEquation))));
        if (current.compositionMode != 0)
            h = drawhash::combine(h, current.compositionMode);
        if (current.opacity < 1.0f)
            h = drawhash::combine(h, drawhash::ofFloat(current.opacity));
        if (current.clipRect.isValid())
            h = drawhash::combine(h, drawhash::ofRect(current.clipRect));
        if (current.shaderProgram)
            h = drawhash::combine(h, current.shaderProgram->getHash());
        if (current.transformMatrix.hash() != Matrix3::identity.hash())
            h = drawhash::combine(h, current.transformMatrix.hash());
        m_settingsHash = h;
        m_settingsHashValid = true;
    }
    uint64_t h = m_settingsHash;
    if (color.rgba() != White)
        h = drawhash::combine(h, color.rgba());
    if (atlasTexture)
        h = drawhash::combine(h, atlasTexture->getHash());
    else if (texture)
        h = drawhash::combine(h, texture->getHash());
    return h;
}

bool DrawPool::recordGeometryHash(uint64_t g, bool hasCoords)
{
    if (g == m_lastDrawHash)
        return hasCoords;
    m_lastDrawHash = g;
    m_frameHash = drawhash::combine(m_frameHash, g);
    return true;
}

bool DrawPool::updateHash(const DrawMethod& method, const Texture* texture, const Color& color, bool hasCoords,
                          const Texture* atlasTexture)
{
    const uint64_t h = stateHash(texture, color, atlasTexture);
    m_states[m_stateIndex].hash = h;

    if (!m_hasFrameBuffer)
        return true;

    uint64_t g = h;
    switch (method.type) {
    case DrawMethodType::Triangle:
        for (const Point& p : { method.a, method.b, method.c }) {
            if (p.x != 0 || p.y != 0)
                g = drawhash::combine(g, drawhash::ofPoint(p));
        }
        break;
    case DrawMethodType::BoundingRect:
        // The rectangle takes part: outlines in other places differ.
        if (method.intValue != 0)
            g = drawhash::combine(g, method.intValue);
        if (method.dest.isValid())
            g = drawhash::combine(g, drawhash::ofRect(method.dest));
        break;
    default:
        if (method.dest.isValid())
            g = drawhash::combine(g, drawhash::ofRect(method.dest));
        if (method.src.isValid())
            g = drawhash::combine(g, drawhash::ofRect(method.src));
        break;
    }
    return recordGeometryHash(g, hasCoords);
}

const Texture* DrawPool::placeInAtlas(const Texture& texture, Rect& src) const
{
    if (!m_atlas)
        return nullptr;
    const AtlasRegion* region = texture.getAtlasRegion(m_atlas->getType());
    if (!region || !region->ready.load(std::memory_order_acquire) || !region->atlasTexture)
        return nullptr;
    if (src.isValid())
        src = Rect::fromCorners(src.left() + region->x, src.top() + region->y, src.right() + region->x, src.bottom() + region->y);
    return region->atlasTexture;
}

bool DrawPool::lowerOrdersEmpty() const
{
    for (int order = DrawOrderFirst; order < m_currentOrder; ++order) {
        if (!m_objects[order].empty())
            return false;
    }
    return true;
}

CoordsBuffer& DrawPool::batchFor(uint64_t hash, const Color& color, Texture* texture, const TexturePtr* owner,
                                 const Texture* atlasTexture)
{
    auto& list = m_objects[m_currentOrder];
    if (!list.empty() && list.back().coords && list.back().state.hash == hash)
        return *list.back().coords;
    // Nothing recorded since the last flush comes before this draw: the
    // flush would merge it into the last flushed batch, so it goes there at
    // once rather than be copied there later.
    if (list.empty() && !m_alwaysMergeByHash && !m_flushedObjects.empty() && m_flushedObjects.back().coords &&
        m_flushedObjects.back().state.hash == hash && lowerOrdersEmpty())
        return *m_flushedObjects.back().coords;
    if (m_alwaysMergeByHash) {
        if (const auto it = m_coordsBufferByHash.find(hash); it != m_coordsBufferByHash.end())
            return *it->second;
        DrawObject& object = newObject(color, texture, owner, atlasTexture);
        m_coordsBufferByHash.emplace(hash, object.coords.get());
        return *object.coords;
    }
    return *newObject(color, texture, owner, atlasTexture).coords;
}

void DrawPool::appendGeometry(CoordsBuffer& buffer, const DrawMethod& method, const CoordsBufferPtr& coords)
{
    if (coords)
        buffer.append(*coords);
    else
        buffer.add(method);
}

DrawObject& DrawPool::newObject(const Color& color, Texture* texture, const TexturePtr* owner, const Texture* atlasTexture)
{
    auto& list = m_objects[m_currentOrder];
    DrawObject& object = list.emplace_back();
    object.coords = getCoordsBuffer();
    object.state = currentState();
    if (object.state.color.rgba() != color.rgba())
        object.state.color = color;
    object.state.texture.reset();
    if (atlasTexture) {
        object.state.textureId = atlasTexture->getId();
        object.state.textureMatrixId = atlasTexture->getMatrixIndex();
    } else if (texture) {
        if (texture->getId() != 0 && texture->isAtlasCached() && (!m_atlas || !m_atlas->canAdd(*texture))) {
            // No atlas to place it in: drawn by its own name.
            object.state.textureId = texture->getId();
            object.state.textureMatrixId = texture->getMatrixIndex();
        } else {
            object.state.texture = owner ? *owner : texture->shared_from_this();
        }
    }
    return object;
}

void DrawPool::add(const Color& color, const TexturePtr& texture, const DrawMethod& method, const CoordsBufferPtr& coords)
{
    addDraw(color, texture.get(), &texture, method, coords);
}

void DrawPool::addBorrowedRect(const Color& color, Texture& texture, const Rect& dest, const Rect& src)
{
    if (!src.isValid()) {
        resetOnlyOnceParameters();
        return;
    }
    Rect placedSrc = src;
    const Texture* atlasTexture = placeInAtlas(texture, placedSrc);
    const uint64_t hash = stateHash(&texture, color, atlasTexture);
    m_states[m_stateIndex].hash = hash;
    // As a rect's draw method hashes: the state, then each valid rect.
    if (m_hasFrameBuffer) {
        uint64_t g = hash;
        if (dest.isValid())
            g = drawhash::combine(g, drawhash::ofRect(dest));
        g = drawhash::combine(g, drawhash::ofRect(placedSrc));
        if (!recordGeometryHash(g, false)) {
            resetOnlyOnceParameters();
            return;
        }
    }
    // Mostly the rect joins the batch it follows: the last of its order, or
    // after a flush the last flushed one (batchFor's first two cases).
    auto& list = m_objects[m_currentOrder];
    CoordsBuffer* batch = nullptr;
    if (!list.empty()) {
        if (list.back().coords && list.back().state.hash == hash)
            batch = list.back().coords.get();
    } else if (!m_alwaysMergeByHash && !m_flushedObjects.empty() && m_flushedObjects.back().coords &&
               m_flushedObjects.back().state.hash == hash && lowerOrdersEmpty()) {
        batch = m_flushedObjects.back().coords.get();
    }
    if (!batch)
        batch = &batchFor(hash, color, &texture, nullptr, atlasTexture);
    batch->addRect(dest, placedSrc);
    if (m_onlyOnceFlags != 0)
        resetOnlyOnceParameters();
}

void DrawPool::addDraw(const Color& color, Texture* texture, const TexturePtr* owner, const DrawMethod& method,
                       const CoordsBufferPtr& coords)
{
    const bool hasCoords = coords && (coords->getVertexArray().floatCount() > 0 || coords->getTextureCoordArray().floatCount() > 0);
    if (texture && !method.src.isValid() && !hasCoords) {
        resetOnlyOnceParameters();
        return;
    }
    // A texture copied into the pool's atlas is drawn from there.
    DrawMethod placed = method;
    const Texture* atlasTexture = texture ? placeInAtlas(*texture, placed.src) : nullptr;
    if (!updateHash(placed, texture, color, static_cast<bool>(coords), atlasTexture)) {
        resetOnlyOnceParameters();
        return;
    }
    appendGeometry(batchFor(currentState().hash, color, texture, owner, atlasTexture), placed, coords);
    resetOnlyOnceParameters();
}

void DrawPool::addAction(std::function<void()> action, uint64_t hash)
{
    DrawObject& object = m_objects[getActionOrder()].emplace_back();
    object.action = std::move(action);
    if (m_hasFrameBuffer && hash != 0 && hash != m_lastDrawHash) {
        m_lastDrawHash = hash;
        m_frameHash = drawhash::combine(m_frameHash, hash);
    }
}

void DrawPool::bindFrameBuffer(const Size& size, const Color& color)
{
    if (m_stateIndex + 1u >= MaxStates) {
        g_logger.traceError("bindFrameBuffer nested deeper than {} states", MaxStates);
        return;
    }
    ++m_frameBufferDepth;
    ++m_frameBufferBindCount;
    if (color.rgba() != White)
        state().color = color;
    ++m_stateIndex;
    state() = PoolState();
    DrawObject& object = m_objects[getActionOrder()].emplace_back();
    object.step = DrawObject::Step::BindFrameBuffer;
    object.depth = m_frameBufferDepth;
    object.size = size;
}

void DrawPool::releaseFrameBuffer(const Rect& dest, uint8_t flip)
{
    if (m_stateIndex == 0 || m_frameBufferDepth < 0) {
        g_logger.traceError("releaseFrameBuffer without a bound frame buffer");
        return;
    }
    --m_stateIndex;
    DrawObject& object = m_objects[getActionOrder()].emplace_back();
    object.step = DrawObject::Step::ReleaseFrameBuffer;
    object.depth = m_frameBufferDepth;
    object.dest = dest;
    object.flip = flip;
    object.state = state();
    // A mirrored picture is another frame: the flip joins the hash.
    if (m_hasFrameBuffer && !dest.isNull())
        recordDrawHash(flip ? drawhash::combine(drawhash::ofRect(dest), flip) : drawhash::ofRect(dest));
    --m_frameBufferDepth;
}

CoordsBufferPtr DrawPool::getCoordsBuffer()
{
    CoordsBuffer* buffer;
    if (!m_freeCoordsBuffers.empty()) {
        buffer = m_freeCoordsBuffers.back();
        m_freeCoordsBuffers.pop_back();
    } else {
        buffer = new CoordsBuffer;
    }
    return CoordsBufferPtr(buffer, [this](CoordsBuffer* b) { recycle(b); }, PooledAllocator<CoordsBuffer>(&m_controlBlocks));
}

void DrawPool::recycle(CoordsBuffer* buffer)
{
    if (!isEnabled()) {
        delete buffer;
        return;
    }
    buffer->clear();
    m_freeCoordsBuffers.push_back(buffer);
}

void DrawPool::appendMerged(std::vector<DrawObject>& target, std::vector<DrawObject>& source)
{
    auto it = source.begin();
    if (!target.empty() && it != source.end() && canMerge(target.back(), *it)) {
        target.back().coords->append(*it->coords);
        ++it;
    }
    target.insert(target.end(), std::make_move_iterator(it), std::make_move_iterator(source.end()));
    source.clear();
}

void DrawPool::flush()
{
    m_coordsBufferByHash.clear();
    for (auto& list : m_objects)
        appendMerged(m_flushedObjects, list);
}

bool DrawPool::recordDrawHash(uint64_t hash)
{
    if (hash == m_lastDrawHash)
        return false;
    m_lastDrawHash = hash;
    m_frameHash = drawhash::combine(m_frameHash, hash);
    return true;
}

void DrawPool::repaint()
{
    m_repaintRequested.store(true, std::memory_order_release);
}

void DrawPool::resetState()
{
    m_coordsBufferByHash.clear();
    m_lastFrameHash = m_frameHash;
    m_frameHash = 0;
    m_lastDrawHash = 0;
    state() = PoolState();
    m_frameBufferBindCount = 0;
    m_shaderRefreshDelay = 0;
    m_currentScale = 1.0f;
}

uint16_t DrawPool::refreshPeriod() const
{
    if (m_refreshDelay == 0)
        return m_shaderRefreshDelay;
    if (m_shaderRefreshDelay == 0)
        return m_refreshDelay;
    return std::min(m_refreshDelay, m_shaderRefreshDelay);
}

void DrawPool::lockObjects()
{
    while (m_objectsLock.exchange(true, std::memory_order_acquire)) {
        while (m_objectsLock.load(std::memory_order_relaxed))
            _mm_pause();
    }
}

void DrawPool::publishFrame()
{
    // Taken on every frame, so a request counts once.
    const bool requested = m_repaintRequested.exchange(false, std::memory_order_acq_rel);
    bool publish = requested || !m_hasFrameBuffer || m_frameHash != m_lastFrameHash;
    if (!publish) {
        const uint16_t period = refreshPeriod();
        publish = period != 0 && m_refreshTimer.ticksElapsed() >= period;
    }
    if (!publish) {
        m_flushedObjects.clear();
        for (auto& list : m_objects)
            list.clear();
        return;
    }
    m_refreshTimer.restart();
    lockObjects();
    // Last first: the free list then hands each batch of the next frame the
    // buffer that held the same batch before, already grown to its size.
    while (!m_pendingObjects.empty())
        m_pendingObjects.pop_back();
    m_pendingObjects.swap(m_flushedObjects);
    for (auto& list : m_objects)
        appendMerged(m_pendingObjects, list);
    m_frameReady.store(true, std::memory_order_release);
    unlockObjects();
}

bool DrawPool::canRepaint() const
{
    if (!isEnabled() || isFrameReady())
        return false;
    if (isRepaintRequested())
        return true;
    const uint16_t period = refreshPeriod();
    return period != 0 && m_refreshTimer.ticksElapsed() >= period;
}

bool DrawPool::takeFrame()
{
    if (!isFrameReady())
        return false;
    lockObjects();
    m_pendingObjects.swap(m_drawingObjects);
    m_frameReady.store(false, std::memory_order_release);
    unlockObjects();
    return true;
}

void DrawPool::addFrameBufferQuad(const Rect& dest, const Rect& src, const Color& color)
{
    DrawObject& object = m_objects[getActionOrder()].emplace_back();
    object.step = DrawObject::Step::PrepareFrameBuffer;
    object.dest = dest;
    object.src = src;
    object.color = color;
}

FrameBuffer* DrawPool::getOwnFrameBuffer()
{
    if (!m_hasFrameBuffer)
        return nullptr;
    if (!m_frameBuffer) {
        m_frameBuffer = std::make_shared<FrameBuffer>();
        m_frameBuffer->setResetPainterOnBind(true);
        if (m_type == DrawPoolMap) {
            m_frameBuffer->setAlphaWriting(false);
            m_frameBuffer->setDisableBlend(true);
        }
    }
    return m_frameBuffer.get();
}

FrameBuffer* DrawPool::getFrameBuffer(uint8_t depth)
{
    while (depth >= m_frameBuffers.size()) {
        auto frameBuffer = std::make_shared<FrameBuffer>();
        frameBuffer->setSmooth(false);
        m_frameBuffers.push_back(std::move(frameBuffer));
    }
    return m_frameBuffers[depth].get();
}

void DrawPool::resizeFrameBuffer(const Size& size)
{
    FrameBuffer* frameBuffer = getOwnFrameBuffer();
    if (!frameBuffer || size.width < 0 || size.height < 0)
        return;
    if (!frameBuffer->resize(size))
        return;
    frameBuffer->prepare(Rect(), Rect(), Color(0u));
    repaint();
}

void DrawPool::replay(const DrawObject& object)
{
    switch (object.step) {
    case DrawObject::Step::BindFrameBuffer: {
        static const PoolState defaults;
        defaults.execute(this);
        FrameBuffer* frameBuffer = getFrameBuffer(static_cast<uint8_t>(object.depth));
        frameBuffer->resize(object.size);
        frameBuffer->bind();
        return;
    }
    case DrawObject::Step::ReleaseFrameBuffer: {
        FrameBuffer* frameBuffer = getFrameBuffer(static_cast<uint8_t>(object.depth));
        frameBuffer->release();
        object.state.execute(this);
        const Size size = frameBuffer->getSize();
        frameBuffer->prepare(object.dest, Rect(0, 0, size.width, size.height), Color(0u), object.flip);
        frameBuffer->draw();
        return;
    }
    case DrawObject::Step::PrepareFrameBuffer:
        if (FrameBuffer* frameBuffer = getOwnFrameBuffer())
            frameBuffer->prepare(object.dest, object.src, object.color);
        return;
    case DrawObject::Step::None:
        break;
    }
    if (object.action) {
        object.action();
        return;
    }
    if (!object.coords)
        return;
    object.state.execute(this);
    g_painter->drawCoords(*object.coords, Painter::Triangles);
}

void PoolState::execute(DrawPool* pool) const
{
    Painter& painter = *g_painter;
    painter.setColor(color);
    painter.setOpacity(opacity);
    painter.setCompositionMode(static_cast<Painter::CompositionMode>(compositionMode));
    painter.setBlendEquation(blendEquation);
    painter.setClipRect(clipRect);
    painter.setShaderProgram(shaderProgram);
    painter.setTransformMatrix(transformMatrix);
    if (action)
        action();
    if (!texture) {
        painter.setTexture(textureId, textureMatrixId);
        return;
    }
    texture->create();
    painter.setTexture(texture);
    TextureAtlas* atlas = pool ? pool->getAtlas() : nullptr;
    if (atlas && texture->isAtlasCached() && !texture->getAtlasRegion(atlas->getType()))
        atlas->addTexture(texture);
}
