#include "graphics/drawpool/drawhash.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/imagefixtures.h"

#include "app/core/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <set>

namespace {

// A texture that already has a GL name, as the draw code sees it.
struct PresetTexture : Texture
{
    explicit PresetTexture(uint32_t id)
    {
        setId(id);
        updateHash();
    }
};

class DrawPoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.pinForTesting(s_now);
        g_clock.update();
        g_drawPool.init(32);
    }

    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        g_clock.pinForTesting(-1);
        g_clock.update();
    }

    static void advance(int64_t millis)
    {
        s_now += millis * 1000;
        g_clock.pinForTesting(s_now);
        g_clock.update();
    }

    // Selects the pool and starts a frame, as preDraw does.
    static DrawPool& begin(DrawPoolType type)
    {
        g_drawPool.select(type);
        DrawPool& pool = *g_drawPool.get(type);
        pool.resetState();
        return pool;
    }

    static size_t objectCount(const DrawPool& pool)
    {
        size_t count = 0;
        for (int order = 0; order < DrawOrderCount; ++order)
            count += pool.getObjects(static_cast<DrawOrder>(order)).size();
        return count;
    }

    static inline int64_t s_now = 10'000'000;
};

}

TEST_F(DrawPoolTest, OnceOnlyValuesLastForOneAdd)
{
    DrawPool& pool = begin(DrawPoolLight);
    const auto texture = std::make_shared<PresetTexture>(7);

    // A dropped textured draw still restores them.
    pool.setOpacity(0.5f, true);
    g_drawPool.addTexturedCoordsBuffer(texture, nullptr);
    EXPECT_EQ(pool.getOpacity(), 1.0f);
    EXPECT_EQ(objectCount(pool), 0u);

    // Two once-only calls: the value from before the first comes back.
    pool.setOpacity(0.8f);
    pool.setOpacity(0.5f, true);
    pool.setOpacity(0.25f, true);
    pool.setClipRect(Rect(1, 2, 3, 4), true);
    pool.setCompositionMode(2, true);
    pool.setBlendEquation(0x800A, true);
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(pool.getOpacity(), 0.8f);
    EXPECT_FALSE(pool.currentState().clipRect.isValid());
    EXPECT_EQ(pool.currentState().compositionMode, 0u);
    EXPECT_EQ(pool.currentState().blendEquation, PoolState::FuncAdd);
    ASSERT_EQ(objectCount(pool), 1u);
    EXPECT_EQ(pool.getObjects(DrawOrderFirst)[0].state.opacity, 0.25f);

    // Rejected arguments of every add operation restore them too.
    const std::function<void()> rejected[] = {
        [&] { g_drawPool.addTexturedRect(Rect(), texture, Rect(0, 0, 1, 1)); },
        [&] { g_drawPool.addTexturedRect(Rect(0, 0, 4, 4), texture, Rect()); },
        [&] { g_drawPool.addUpsideDownTexturedRect(Rect(0, 0, 4, 4), texture, Rect()); },
        [&] { g_drawPool.addTexturedRepeatedRect(Rect(), texture, Rect(0, 0, 1, 1)); },
        [&] { g_drawPool.addFilledRect(Rect::fromCorners(5, 5, 4, 9)); },
        [&] { g_drawPool.addBoundingRect(Rect(0, 0, 9, 9), Color(), 0); },
        [&] { g_drawPool.addFilledTriangle(Point(1, 1), Point(5, 5), Point(1, 1)); },
    };
    for (const auto& add : rejected) {
        pool.setOpacity(0.3f, true);
        add();
        EXPECT_EQ(pool.getOpacity(), 0.8f);
    }
    EXPECT_EQ(objectCount(pool), 1u);

    // Three distinct points on one line are a triangle all the same.
    g_drawPool.addFilledTriangle(Point(0, 0), Point(1, 1), Point(2, 2));
    EXPECT_EQ(objectCount(pool), 2u);
}

TEST_F(DrawPoolTest, ScaleRulesAndTransforms)
{
    DrawPool& pool = begin(DrawPoolLight);
    pool.scale(2.0f);
    const uint64_t scaled = pool.currentState().transformMatrix.hash();
    EXPECT_EQ(pool.currentState().transformMatrix[0], 2.0f);
    pool.translate(5, 5);
    const uint64_t moved = pool.currentState().transformMatrix.hash();
    EXPECT_NE(moved, scaled);
    pool.scale(2.0f); // the same factor: nothing, translation or not
    EXPECT_EQ(pool.currentState().transformMatrix.hash(), moved);

    pool.resetState();
    pool.scale(1.0f);
    EXPECT_EQ(pool.currentState().transformMatrix.hash(), Matrix3::identity.hash());

    // Scaling a rotated state keeps the rotation.
    pool.rotate(static_cast<float>(M_PI / 2));
    pool.scale(3.0f);
    const Matrix3& m = pool.currentState().transformMatrix;
    EXPECT_NEAR(m[0], 0.0f, 1e-5);
    EXPECT_NEAR(std::fabs(m[1]), 3.0f, 1e-5);
    EXPECT_NEAR(std::fabs(m[3]), 3.0f, 1e-5);
    pool.scale(1.0f);
    EXPECT_NEAR(std::fabs(pool.currentState().transformMatrix[1]), 1.0f, 1e-5);

    pool.pushTransformMatrix();
    pool.translate(10, 0);
    pool.popTransformMatrix();
    EXPECT_NEAR(std::fabs(pool.currentState().transformMatrix[1]), 1.0f, 1e-5);
    EXPECT_EQ(pool.currentState().transformMatrix[6], 0.0f);
}

TEST_F(DrawPoolTest, BatchingAndDuplicates)
{
    // Without a frame buffer a repeated draw is drawn twice, in one batch.
    DrawPool& light = begin(DrawPoolLight);
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
    ASSERT_EQ(objectCount(light), 1u);
    EXPECT_EQ(light.getObjects(DrawOrderFirst)[0].coords->getVertexCount(), 12);

    // With one, the repeat is dropped; a moved or resized one is not.
    DrawPool& foreground = begin(DrawPoolForeground);
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
    g_drawPool.addFilledRect(Rect(0, 0, 5, 4));
    g_drawPool.addFilledRect(Rect(1, 0, 5, 4));
    g_drawPool.addBoundingRect(Rect(0, 0, 9, 9));
    g_drawPool.addBoundingRect(Rect(20, 0, 9, 9));
    g_drawPool.addBoundingRect(Rect(20, 0, 9, 9));
    ASSERT_EQ(objectCount(foreground), 1u);
    EXPECT_EQ(foreground.getObjects(DrawOrderFirst)[0].coords->getVertexCount(), 3 * 6 + 2 * 24);

    // CreatureInformation merges by state across the frame: s, t, s.
    DrawPool& info = begin(DrawPoolMapLayer);
    g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color(0xFF0000FFu));
    g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color(0xFF00FF00u));
    g_drawPool.addFilledRect(Rect(4, 0, 2, 2), Color(0xFF0000FFu));
    const auto& objects = info.getObjects(DrawOrderFirst);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].coords->getVertexCount(), 12);
    EXPECT_EQ(objects[1].coords->getVertexCount(), 6);
    EXPECT_EQ(objects[0].state.color.rgba(), 0xFF0000FFu);

    // Textures: a named, atlas-eligible texture is drawn by name; others
    // keep their reference for the main thread.
    DrawPool& fresh = begin(DrawPoolMap);
    const auto named = std::make_shared<PresetTexture>(11);
    named->applyParameters();
    const auto unnamed = std::make_shared<Texture>();
    g_drawPool.addTexturedRect(Rect(0, 0, 4, 4), named, Rect(0, 0, 4, 4));
    g_drawPool.addTexturedRect(Rect(0, 0, 4, 4), unnamed, Rect(0, 0, 4, 4));
    ASSERT_EQ(objectCount(fresh), 2u);
    EXPECT_EQ(fresh.getObjects(DrawOrderFirst)[0].state.textureId, 11u);
    EXPECT_FALSE(fresh.getObjects(DrawOrderFirst)[0].state.texture);
    EXPECT_EQ(fresh.getObjects(DrawOrderFirst)[1].state.texture, unnamed);
}

// A texture lent for the frame records as a shared one does, in every kind
// of pool: the same batches, names, references and frame hash.
TEST_F(DrawPoolTest, BorrowedTexturesRecordAsSharedOnes)
{
    const auto named = std::make_shared<PresetTexture>(11);
    named->applyParameters();
    const auto unnamed = std::make_shared<PresetTexture>(0);
    struct Draw
    {
        TexturePtr texture;
        Rect dest;
        Rect src;
    };
    // A repeat, a move, a second texture and a draw without a source.
    const std::vector<Draw> draws = { { unnamed, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4) }, { unnamed, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4) },
                                      { named, Rect(4, 0, 4, 4), Rect(0, 0, 4, 4) },   { unnamed, Rect(8, 0, 4, 4), Rect(0, 0, 2, 2) },
                                      { named, Rect(0, 0, 4, 4), Rect() } };
    struct Recorded
    {
        std::vector<int> vertices;
        std::vector<uint32_t> names;
        std::vector<const Texture*> held;
        uint64_t frameHash{ 0 };
        long references{ 0 };
        bool operator==(const Recorded&) const = default;
    };
    const auto record = [&](DrawPoolType type, bool borrowed) {
        g_drawPool.terminate();
        g_drawPool.init(32);
        DrawPool& pool = begin(type);
        for (const Draw& draw : draws) {
            if (borrowed)
                g_drawPool.addBorrowedTexturedRect(draw.dest, *draw.texture, draw.src);
            else
                g_drawPool.addTexturedRect(draw.dest, draw.texture, draw.src);
        }
        Recorded out;
        for (const DrawObject& object : pool.getObjects(DrawOrderFirst)) {
            out.vertices.push_back(object.coords->getVertexCount());
            out.names.push_back(object.state.textureId);
            out.held.push_back(object.state.texture.get());
        }
        out.frameHash = pool.getFrameHash();
        out.references = unnamed.use_count();
        g_drawPool.resetSelectedPool();
        return out;
    };
    for (const DrawPoolType type : { DrawPoolLight, DrawPoolMap, DrawPoolMapLayer, DrawPoolForeground }) {
        const Recorded shared = record(type, false);
        EXPECT_EQ(record(type, true), shared) << type;
        // The batch of the unnamed texture holds it for the main thread.
        EXPECT_GT(shared.references, 1) << type;
        EXPECT_NE(std::find(shared.held.begin(), shared.held.end(), unnamed.get()), shared.held.end()) << type;
    }
}

// The map pool republishes a frame only when its hash moves: a frame of
// lent-texture rects must hash apart whenever anything drawn differs.
TEST_F(DrawPoolTest, AnyChangeToALentTextureFrameChangesItsHash)
{
    const auto first = std::make_shared<PresetTexture>(0);
    const auto second = std::make_shared<PresetTexture>(0);
    struct Frame
    {
        Texture* texture{ nullptr };
        Rect dest{ 32, 0, 32, 32 };
        Rect src{ 0, 0, 32, 32 };
        Color color{ Color::white };
        bool swapped{ false };
        std::function<void(DrawPool&)> state;
    };
    // Two rects; the second is the one varied unless the order is swapped.
    const auto hashOf = [&](const Frame& frame) {
        DrawPool& pool = begin(DrawPoolMap);
        const auto fixed = [&] { g_drawPool.addBorrowedTexturedRect(Rect(0, 0, 32, 32), *first, Rect(0, 0, 32, 32)); };
        const auto varied = [&] {
            if (frame.state)
                frame.state(pool);
            g_drawPool.addBorrowedTexturedRect(frame.dest, *frame.texture, frame.src, frame.color);
        };
        frame.swapped ? (varied(), fixed()) : (fixed(), varied());
        return pool.getFrameHash();
    };
    Frame base;
    base.texture = first.get();
    const uint64_t baseHash = hashOf(base);
    EXPECT_EQ(hashOf(base), baseHash);

    struct Case
    {
        const char* change;
        Frame frame;
    };
    const auto with = [&](auto change) {
        Frame frame = base;
        change(frame);
        return frame;
    };
    const Case cases[] = {
        { "texture", with([&](Frame& f) { f.texture = second.get(); }) },
        { "dest moved", with([](Frame& f) { f.dest = Rect(33, 0, 32, 32); }) },
        { "dest resized", with([](Frame& f) { f.dest = Rect(32, 0, 31, 32); }) },
        { "src moved", with([](Frame& f) { f.src = Rect(32, 0, 32, 32); }) },
        { "src resized", with([](Frame& f) { f.src = Rect(0, 0, 32, 31); }) },
        { "colour", with([](Frame& f) { f.color = Color(0xFF0000FFu); }) },
        { "order", with([](Frame& f) { f.swapped = true; }) },
        { "opacity", with([](Frame& f) { f.state = [](DrawPool& pool) { pool.setOpacity(0.5f, true); }; }) },
        { "clip", with([](Frame& f) { f.state = [](DrawPool& pool) { pool.setClipRect(Rect(0, 0, 40, 40), true); }; }) },
        { "composition", with([](Frame& f) { f.state = [](DrawPool& pool) { pool.setCompositionMode(2, true); }; }) },
        { "blend", with([](Frame& f) { f.state = [](DrawPool& pool) { pool.setBlendEquation(0x800A, true); }; }) },
        { "transform", with([](Frame& f) { f.state = [](DrawPool& pool) { pool.translate(1, 0); }; }) },
    };
    std::set<uint64_t> seen{ baseHash };
    for (const Case& c : cases) {
        const uint64_t hash = hashOf(c.frame);
        EXPECT_NE(hash, baseHash) << c.change;
        EXPECT_TRUE(seen.insert(hash).second) << c.change << " hashes as an earlier change";
    }
}

// Batches follow the state as it is at each draw, there and back: the
// merging pool puts the two default draws together, the faded one apart.
TEST_F(DrawPoolTest, BatchesFollowTheStateThereAndBack)
{
    const auto texture = std::make_shared<PresetTexture>(0);
    const std::function<void(DrawPool&)> changes[] = {
        [](DrawPool& pool) { pool.setOpacity(0.5f); },
        [](DrawPool& pool) { pool.setClipRect(Rect(0, 0, 8, 8)); },
        [](DrawPool& pool) { pool.setBlendEquation(0x800A); },
        [](DrawPool& pool) { pool.setCompositionMode(2); },
        [](DrawPool& pool) {
            pool.pushTransformMatrix();
            pool.translate(3, 0);
        },
    };
    const std::function<void(DrawPool&)> restores[] = {
        [](DrawPool& pool) { pool.setOpacity(1.0f); },
        [](DrawPool& pool) { pool.setClipRect(Rect()); },
        [](DrawPool& pool) { pool.setBlendEquation(PoolState::FuncAdd); },
        [](DrawPool& pool) { pool.setCompositionMode(0); },
        [](DrawPool& pool) { pool.popTransformMatrix(); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        g_drawPool.terminate();
        g_drawPool.init(32);
        DrawPool& pool = begin(DrawPoolMapLayer);
        g_drawPool.addBorrowedTexturedRect(Rect(0, 0, 4, 4), *texture, Rect(0, 0, 4, 4));
        changes[i](pool);
        g_drawPool.addBorrowedTexturedRect(Rect(4, 0, 4, 4), *texture, Rect(0, 0, 4, 4));
        restores[i](pool);
        g_drawPool.addBorrowedTexturedRect(Rect(8, 0, 4, 4), *texture, Rect(0, 0, 4, 4));
        const auto& objects = pool.getObjects(DrawOrderFirst);
        ASSERT_EQ(objects.size(), 2u) << i;
        EXPECT_EQ(objects[0].coords->getVertexCount(), 12) << i;
        EXPECT_EQ(objects[1].coords->getVertexCount(), 6) << i;
    }
}

// A draw after a flush joins the last flushed batch when nothing waits
// before it, as the flush would have merged it, and the published frame is
// the same either way.
TEST_F(DrawPoolTest, ADrawAfterAFlushJoinsTheLastBatchOnlyWhenNothingWaitsBeforeIt)
{
    const auto texture = std::make_shared<PresetTexture>(0);
    const auto other = std::make_shared<PresetTexture>(0);
    struct Add
    {
        DrawOrder order;
        Texture* texture;
        bool flushBefore{ false };
    };
    struct Case
    {
        const char* name;
        std::vector<Add> adds;
        std::vector<int> vertices; // per published batch
    };
    const std::vector<Case> cases = {
        { "same state after a flush", { { DrawOrderFirst, texture.get() }, { DrawOrderFirst, texture.get(), true } }, { 12 } },
        { "a higher order after a flush", { { DrawOrderFirst, texture.get() }, { DrawOrderThird, texture.get(), true } }, { 12 } },
        { "a lower order waits", { { DrawOrderFirst, texture.get() }, { DrawOrderFirst, other.get(), true }, { DrawOrderThird, texture.get() } },
          { 6, 6, 6 } },
        { "a higher order waits",
          { { DrawOrderFirst, texture.get() }, { DrawOrderThird, other.get(), true }, { DrawOrderFirst, texture.get() } },
          { 12, 6 } },
        { "another state", { { DrawOrderFirst, texture.get() }, { DrawOrderFirst, other.get(), true } }, { 6, 6 } },
    };
    for (const Case& c : cases) {
        DrawPool& pool = begin(DrawPoolMap);
        int x = 0;
        for (const Add& add : c.adds) {
            if (add.flushBefore)
                pool.flush();
            pool.setDrawOrder(add.order);
            g_drawPool.addBorrowedTexturedRect(Rect(x, 0, 32, 32), *add.texture, Rect(0, 0, 32, 32));
            x += 32;
        }
        pool.setDrawOrder(DrawOrderFirst);
        pool.flush();
        // Frames of one picture hash alike: each case goes out regardless.
        pool.repaint();
        pool.publishFrame();
        ASSERT_TRUE(pool.takeFrame()) << c.name;
        std::vector<int> vertices;
        for (const DrawObject& object : pool.getDrawingObjects())
            vertices.push_back(object.coords ? object.coords->getVertexCount() : -1);
        EXPECT_EQ(vertices, c.vertices) << c.name;
    }
}

TEST_F(DrawPoolTest, NestedFrameBuffers)
{
    DrawPool& pool = begin(DrawPoolForeground);
    pool.bindFrameBuffer(Size(10, 10));
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
    pool.releaseFrameBuffer(Rect(0, 0, 10, 10));
    pool.bindFrameBuffer(Size(10, 10));
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
    const uint64_t before = pool.getFrameHash();
    pool.releaseFrameBuffer(Rect());
    EXPECT_EQ(pool.getFrameHash(), before); // the null rect records no hash
    const auto& objects = pool.getObjects(DrawOrderFirst);
    ASSERT_EQ(objects.size(), 6u); // bind, draw, release, bind, draw, release
    EXPECT_TRUE(objects[1].coords && objects[4].coords);
    EXPECT_NE(objects[1].state.hash, objects[4].state.hash);
    EXPECT_EQ(pool.getStateIndex(), 0);
    EXPECT_EQ(pool.getFrameBufferDepth(), -1);
}

TEST_F(DrawPoolTest, AMirroredFrameBufferIsAnotherFrame)
{
    const auto releasedHash = [](uint8_t flip) {
        DrawPool& pool = begin(DrawPoolForeground);
        pool.bindFrameBuffer(Size(10, 10));
        g_drawPool.addFilledRect(Rect(0, 0, 4, 4));
        pool.releaseFrameBuffer(Rect(0, 0, 10, 10), flip);
        return pool.getFrameHash();
    };
    EXPECT_NE(releasedHash(0), releasedHash(1));
    EXPECT_NE(releasedHash(1), releasedHash(2));
    EXPECT_EQ(releasedHash(2), releasedHash(2));
}

TEST_F(DrawPoolTest, UnchangedForegroundFramesWaitForTheirPeriod)
{
    auto build = [](DrawPoolType type) { g_drawPool.preDraw(type, [] { g_drawPool.addFilledRect(Rect(0, 0, 8, 8)); }); };
    DrawPool& pool = *g_drawPool.get(DrawPoolForeground);
    build(DrawPoolForeground);
    EXPECT_TRUE(pool.isFrameReady());
    EXPECT_EQ(g_drawPool.getCurrentType(), DrawPoolNone);
    EXPECT_FALSE(pool.canRepaint());
    EXPECT_TRUE(pool.takeFrame());

    advance(50);
    EXPECT_FALSE(pool.canRepaint());
    build(DrawPoolForeground);
    EXPECT_FALSE(pool.isFrameReady()); // the same frame before 100 ms
    advance(50);
    EXPECT_TRUE(pool.canRepaint());
    build(DrawPoolForeground);
    EXPECT_TRUE(pool.isFrameReady());
    pool.takeFrame();

    pool.repaint();
    EXPECT_TRUE(pool.canRepaint());
    build(DrawPoolForeground);
    EXPECT_TRUE(pool.isFrameReady()); // always after repaint
    pool.takeFrame();

    // A changed frame goes out at once.
    g_drawPool.preDraw(DrawPoolForeground, [] { g_drawPool.addFilledRect(Rect(1, 0, 8, 8)); });
    EXPECT_TRUE(pool.isFrameReady());
    pool.takeFrame();
    ASSERT_EQ(pool.getDrawingObjects().size(), 2u); // the rect, then the step placing the frame buffer
    EXPECT_EQ(pool.getDrawingObjects()[1].step, DrawObject::Step::PrepareFrameBuffer);
}

TEST_F(DrawPoolTest, ARepaintReachesAPoolWithoutARefreshPeriod)
{
    auto build = [] { g_drawPool.preDraw(DrawPoolMap, [] { g_drawPool.addFilledRect(Rect(0, 0, 8, 8)); }); };
    DrawPool& map = *g_drawPool.get(DrawPoolMap);
    ASSERT_EQ(map.getRefreshDelay(), 0);
    build();
    ASSERT_TRUE(map.takeFrame());
    advance(1000);
    build();
    EXPECT_FALSE(map.isFrameReady()); // unchanged, and no period to wait for
    EXPECT_FALSE(map.canRepaint());

    map.repaint();
    EXPECT_TRUE(map.canRepaint());
    build();
    EXPECT_TRUE(map.isFrameReady());
    map.takeFrame();
    build();
    EXPECT_FALSE(map.isFrameReady()); // the request counts once

    // Asked while the frame is being built: that frame goes out.
    DrawPool& pool = begin(DrawPoolMap);
    g_drawPool.addFilledRect(Rect(0, 0, 8, 8));
    map.repaint();
    pool.publishFrame();
    EXPECT_TRUE(map.isFrameReady());
    EXPECT_FALSE(map.isRepaintRequested());
}

TEST_F(DrawPoolTest, BuffersAreRecycledWhileEnabledAndFreedAfter)
{
    DrawPool& pool = *g_drawPool.get(DrawPoolLight);
    g_drawPool.preDraw(DrawPoolLight, [] {
        g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color(0xFF0000FFu));
        g_drawPool.addFilledRect(Rect(0, 0, 2, 2), Color(0xFF00FF00u));
    });
    pool.takeFrame();
    g_drawPool.preDraw(DrawPoolLight, [] { g_drawPool.addFilledRect(Rect(0, 0, 2, 2)); });
    EXPECT_EQ(pool.getFreeCoordsBufferCount(), 0u);
    g_drawPool.preDraw(DrawPoolLight, nullptr); // frame waiting: the builder would not come here
    EXPECT_EQ(pool.getFreeCoordsBufferCount(), 1u);

    const CoordsBufferPtr held = pool.getCoordsBuffer();
    pool.setEnabled(false);
    EXPECT_EQ(pool.getFreeCoordsBufferCount(), 0u);
    EXPECT_FALSE(g_drawPool.get(DrawPoolLight)->canRepaint());
}

TEST_F(DrawPoolTest, ABatchGetsBackTheBufferItHadWhileLaterBatchesComeAndGo)
{
    // A large batch, then a tail of one-rect batches that grows and shrinks
    // (a window, then its particles). Three frames are in flight (built,
    // waiting, drawn), so the large batch cycles through three buffers, each
    // already grown to its size.
    DrawPool& pool = *g_drawPool.get(DrawPoolLight);
    std::set<const CoordsBuffer*> firstBuffers;
    for (int frame = 0; frame < 24; ++frame) {
        g_drawPool.preDraw(DrawPoolLight, [frame] {
            for (int i = 0; i < 50; ++i)
                g_drawPool.addFilledRect(Rect(i, 0, 1, 1), Color(0xFF0000FFu));
            for (uint32_t i = 0; i < 2 + static_cast<uint32_t>(frame % 4); ++i)
                g_drawPool.addFilledRect(Rect(0, 0, 1, 1), Color(0xFF000000u + i + 1));
        });
        ASSERT_TRUE(pool.takeFrame());
        ASSERT_EQ(pool.getDrawingObjects().front().coords->getVertexCount(), 300);
        firstBuffers.insert(pool.getDrawingObjects().front().coords.get());
    }
    EXPECT_EQ(firstBuffers.size(), 3u);
}

TEST_F(DrawPoolTest, MisuseIsRefusedWithAnErrorLine)
{
    fixtures::LogCapture log;
    DrawPool& pool = begin(DrawPoolForeground);
    pool.translate(3, 3);
    const uint64_t transform = pool.currentState().transformMatrix.hash();
    pool.popTransformMatrix();
    EXPECT_EQ(pool.currentState().transformMatrix.hash(), transform);
    EXPECT_TRUE(log.contains("popTransformMatrix without a pushed matrix"));

    pool.releaseFrameBuffer(Rect(0, 0, 2, 2));
    EXPECT_EQ(pool.getStateIndex(), 0);
    EXPECT_TRUE(log.contains("releaseFrameBuffer without a bound frame buffer"));

    for (int i = 0; i < 12; ++i)
        pool.bindFrameBuffer(Size(4, 4));
    EXPECT_EQ(pool.getStateIndex(), DrawPool::MaxStates - 1);
    EXPECT_TRUE(log.contains("bindFrameBuffer nested deeper than 10 states"));
    for (int i = 0; i < 9; ++i)
        pool.releaseFrameBuffer(Rect(0, 0, 2, 2));
    EXPECT_EQ(pool.getStateIndex(), 0);

    g_drawPool.resetSelectedPool();
    EXPECT_EQ(g_drawPool.getCurrentPool(), nullptr);
    EXPECT_TRUE(log.contains("no draw pool selected on this thread"));
    g_drawPool.addFilledRect(Rect(0, 0, 2, 2));
    EXPECT_FALSE(g_drawPool.isSelected());
}

TEST(DrawHash, RectanglesHashAllFourCorners)
{
    const Rect base(0, 0, 4, 4);
    EXPECT_NE(drawhash::ofRect(base), drawhash::ofRect(Rect(0, 0, 5, 4)));
    EXPECT_NE(drawhash::ofRect(base), drawhash::ofRect(Rect(0, 0, 4, 5)));
    EXPECT_NE(drawhash::ofRect(base), drawhash::ofRect(Rect(1, 0, 4, 4)));
    EXPECT_EQ(drawhash::ofRect(base), drawhash::ofRect(Rect(0, 0, 4, 4)));
    EXPECT_NE(drawhash::ofRect(Rect(-70000, 3, 90000, 8)), drawhash::ofRect(Rect(-70000, 3, 90001, 8)));
    EXPECT_EQ(drawhash::ofPoint(Point(1, 2)), static_cast<uint64_t>((1 + 105) * 15 + 2));
}
