#include "widgettest.h"

#include "app/core/crypt.h"
#include "graphics/textures/animatedtexture.h"
#include "graphics/textures/apngcodec.h"
#include "graphics/imagefixtures.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/textures/texture.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"
#include "script/api/ui/uiqrcodeapi.h"
#include "script/api/ui/widgetdrawapi.h"
#include "ui/base/csstypes.h"
#include "ui/widgets/uiqrcode.h"

#include <cmath>
#include <limits>
#include <span>
#include <sstream>

// Widget fields the style keys cannot reach with the values the tests need;
// outside the anonymous namespace, as scripts know it by its class name.
class WidgetDrawProbe : public UIWidget
{
public:
    void setBackground(const Color& color) { m_backgroundColor = color; }
    void setRotationValue(float rotation) { m_rotation = rotation; }
    void setOpacityValue(float opacity) { m_opacity = opacity; }
    void setIconAlignValue(uint32_t align) { m_iconAlign = align; }
};

namespace {

// One quad of a recorded draw, back in inclusive corners.
struct Quad
{
    Rect dest;
    Rect src;
};

struct Drawn
{
    DrawOrder order;
    PoolState state;
    std::vector<Quad> quads;
    bool textured;
};

std::vector<Quad> quadsOf(const CoordsBuffer& buffer)
{
    std::vector<Quad> quads;
    const auto& v = buffer.getVertexArray().data();
    const auto& t = buffer.getTextureCoordArray().data();
    const auto corners = [](std::span<const float> f, size_t i) {
        return Rect::fromCorners(static_cast<int>(f[i]), static_cast<int>(f[i + 1]), static_cast<int>(f[i + 10]) - 1,
                                 static_cast<int>(f[i + 11]) - 1);
    };
    for (size_t i = 0; i + 12 <= v.size(); i += 12)
        quads.push_back({ corners(v, i), i + 12 <= t.size() ? corners(t, i) : Rect() });
    return quads;
}

class WidgetDrawTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        script::registerWidgetDrawApi();
        script::registerUiQrCodeApi();
        g_lua.registerClass("WidgetDrawProbe", "UIWidget");
        g_drawPool.init(32);
        writePng("/images/slice.png", 64, 32);
        writePng("/images/small.png", 40, 20);
        writePng("/images/icon.png", 8, 4);
    }

    void TearDown() override
    {
        g_ui.setDebugBoxesDrawing(false);
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        WidgetTest::TearDown();
    }

    void writePng(const std::string& path, int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
        std::ostringstream out;
        encodePng(out, width, height, 4, pixels.data());
        writeFile(path, out.str());
    }

    static KVMLNodePtr style(const std::string& text)
    {
        std::istringstream in(text);
        return KVMLDocument::parse(in, "/ui/fixture.kvui")->children().front();
    }

    static std::shared_ptr<WidgetDrawProbe> makeProbe(const UIWidgetPtr& parent, const Rect& rect)
    {
        auto widget = std::make_shared<WidgetDrawProbe>();
        widget->setRect(rect);
        if (parent)
            parent->addChild(widget);
        else
            adopt(widget);
        return widget;
    }

    // Under a made widget, so the tree is torn down with the test.
    static void adopt(const UIWidgetPtr& widget) { makeWidget()->addChild(widget); }

    static DrawPool& foreground() { return *g_drawPool.get(DrawPoolForeground); }

    // One Foreground build of the tree, as the UI root records it.
    // Starts a Foreground build with nothing recorded.
    static DrawPool& begin()
    {
        g_drawPool.select(DrawPoolForeground);
        DrawPool& pool = foreground();
        pool.publishFrame();
        pool.takeFrame();
        pool.resetState();
        return pool;
    }

    static std::vector<Drawn> frame(UIWidget& root)
    {
        DrawPool& pool = begin();
        root.draw(root.getRect(), DrawPoolForeground);
        std::vector<Drawn> drawn;
        for (int order = 0; order < DrawOrderCount; ++order) {
            for (const auto& object : pool.getObjects(static_cast<DrawOrder>(order))) {
                if (object.coords)
                    drawn.push_back({ static_cast<DrawOrder>(order), object.state, quadsOf(*object.coords),
                                      object.coords->isTextured() });
            }
        }
        return drawn;
    }

    // The draw whose geometry has a quad with the destination, if any.
    static const Drawn* find(const std::vector<Drawn>& drawn, const Rect& dest)
    {
        for (const auto& d : drawn)
            for (const auto& quad : d.quads)
                if (quad.dest == dest)
                    return &d;
        return nullptr;
    }

    static const Drawn* findTextured(const std::vector<Drawn>& drawn)
    {
        for (const auto& d : drawn)
            if (d.textured)
                return &d;
        return nullptr;
    }

    static bool hasQuad(const Drawn& d, const Rect& dest, const Rect& src)
    {
        for (const auto& quad : d.quads)
            if (quad.dest == dest && quad.src == src)
                return true;
        return false;
    }
};

}

TEST_F(WidgetDrawTest, ChildrenTakeTheSmallestOpacityAndNearlyTransparentOnesAreSkipped)
{
    struct Case
    {
        float parent;
        float child;
        bool drawn;
        float recorded;
    };
    const Case cases[] = {
        { 1.0f, 0.003f, false, 0.0f },
        { 1.0f, 0.0031f, true, 0.0031f },
        { 0.3f, 0.5f, true, 0.3f },
        { 0.8f, 0.5f, true, 0.5f },
    };
    for (const auto& c : cases) {
        auto root = makeWidget("root", Rect(0, 0, 100, 100));
        auto parent = makeProbe(root, Rect(0, 0, 50, 50));
        parent->setOpacityValue(c.parent);
        auto child = makeProbe(parent, Rect(10, 10, 10, 10));
        child->setBackground(Color(0xFF0000FFu));
        child->setOpacityValue(c.child);

        const auto drawn = frame(*root);
        const Drawn* d = find(drawn, child->getRect());
        ASSERT_EQ(d != nullptr, c.drawn) << c.parent << " " << c.child;
        if (d) {
            EXPECT_FLOAT_EQ(d->state.opacity, c.recorded) << c.parent << " " << c.child;
        }
        EXPECT_EQ(foreground().getOpacity(), 1.0f);
    }

    // Hidden, display none and (outside HTML) invalid rectangles are not drawn.
    auto root = makeWidget("root", Rect(0, 0, 100, 100));
    auto hidden = makeProbe(root, Rect(0, 0, 5, 5));
    hidden->setBackground(Color(0xFF0000FFu));
    hidden->setVisible(false);
    auto none = makeProbe(root, Rect(10, 0, 5, 5));
    none->setBackground(Color(0xFF0000FFu));
    none->setDisplay(DisplayNone);
    auto empty = makeProbe(root, Rect(20, 0, 0, 5));
    empty->setBackground(Color(0xFF0000FFu));
    EXPECT_TRUE(frame(*root).empty());
}

TEST_F(WidgetDrawTest, ClippingPaddingOverflowAndRotationAreRestored)
{
    auto root = makeWidget("root", Rect(0, 0, 300, 300));
    auto clip = makeProbe(root, Rect(10, 10, 100, 100));
    clip->applyStyle(style("W\n  clipping: true\n  padding: 5\n  background-color: #00ff00ff\n"));
    // Inside the padding band: culled against the visible rectangle, not the padding box.
    auto inBand = makeProbe(clip, Rect(11, 11, 3, 3));
    inBand->setBackground(Color(0xFF0000FFu));
    auto after = makeProbe(root, Rect(200, 200, 10, 10));
    after->setBackground(Color(0xFFFF0000u));

    auto drawn = frame(*root);
    const Drawn* own = find(drawn, clip->getRect());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->state.clipRect, clip->getRect());
    const Drawn* child = find(drawn, inBand->getRect());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->state.clipRect, Rect::fromCorners(15, 15, 104, 104));
    const Drawn* sibling = find(drawn, after->getRect());
    ASSERT_NE(sibling, nullptr);
    EXPECT_FALSE(sibling->state.clipRect.isValid());
    EXPECT_FALSE(foreground().currentState().clipRect.isValid());

    // A child entirely outside: only a visible overflow draws it.
    auto outside = makeProbe(after, Rect(250, 250, 10, 10));
    outside->setBackground(Color(0xFF00FFFFu));
    EXPECT_EQ(find(frame(*root), outside->getRect()), nullptr);
    after->setOverflowType(OverflowVisible);
    EXPECT_NE(find(frame(*root), outside->getRect()), nullptr);

    // Rotation: the children rotate with the widget, the sibling after it does not.
    clip->setRotationValue(90.0f);
    drawn = frame(*root);
    child = find(drawn, inBand->getRect());
    own = find(drawn, clip->getRect());
    sibling = find(drawn, after->getRect());
    ASSERT_TRUE(child && own && sibling);
    EXPECT_NE(own->state.transformMatrix.hash(), Matrix3::identity.hash());
    EXPECT_EQ(child->state.transformMatrix.hash(), own->state.transformMatrix.hash());
    EXPECT_EQ(sibling->state.transformMatrix.hash(), Matrix3::identity.hash());

    // A NaN rotation draws without breaking the transform stack.
    clip->setRotationValue(std::numeric_limits<float>::quiet_NaN());
    drawn = frame(*root);
    sibling = find(drawn, after->getRect());
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(sibling->state.transformMatrix.hash(), Matrix3::identity.hash());
}

TEST_F(WidgetDrawTest, DebugBoxesOutlineEveryDrawnChild)
{
    auto root = makeWidget("root", Rect(0, 0, 100, 100));
    auto child = makeChild(root, "child", Rect(10, 10, 20, 20));
    g_ui.setDebugBoxesDrawing(true);
    const auto drawn = frame(*root);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].state.color.rgba(), 0xFF00FF00u);
    EXPECT_EQ(drawn[0].quads.size(), 4u);
}

TEST_F(WidgetDrawTest, LayersBackgroundBorderAndIcon)
{
    auto root = makeWidget("root", Rect(0, 0, 400, 400));
    auto widget = makeProbe(root, Rect(20, 30, 40, 20));
    widget->applyStyle(style("W\n"
                             "  background-color: #ff0000ff\n"
                             "  background-draw-order: 1\n"
                             "  border-width: 2\n"
                             "  border-color: #0000ffff\n"
                             "  border-draw-order: 3\n"
                             "  icon-source: /images/icon.png\n"
                             "  icon-offset: 3 4\n"));
    // Left alone (no style word gives it) is not in the table.
    widget->setIconAlignValue(Fw::AlignLeft);
    // The icon arrives one dispatcher pass later.
    EXPECT_EQ(widget->getIconTexture(), nullptr);
    settle();
    ASSERT_NE(widget->getIconTexture(), nullptr);
    EXPECT_EQ(widget->getIconClipRect(), Rect(0, 0, 8, 4));

    const auto drawn = frame(*root);
    const Drawn* background = find(drawn, widget->getRect());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->order, DrawOrderSecond);
    const Drawn* top = find(drawn, Rect::fromCorners(20, 30, 59, 31));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->order, DrawOrderFourth);
    EXPECT_NE(find(drawn, Rect::fromCorners(58, 30, 59, 49)), nullptr);
    EXPECT_NE(find(drawn, Rect::fromCorners(20, 48, 59, 49)), nullptr);
    EXPECT_NE(find(drawn, Rect::fromCorners(20, 30, 21, 49)), nullptr);
    // At the screen origin plus the offset.
    const Drawn* icon = find(drawn, Rect(3, 4, 8, 4));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->textured);

    widget->applyStyle(style("W\n  icon-align: bottomright\n  icon-offset: 0 0\n"));
    EXPECT_NE(find(frame(*root), Rect::fromCorners(52, 46, 59, 49)), nullptr);
    widget->applyStyle(style("W\n  icon-align: left\n"));
    EXPECT_NE(find(frame(*root), Rect::fromCorners(20, 38, 27, 41)), nullptr);

    // Alpha 0.002 is not drawn by the widget, but is by a direct call.
    auto faint = makeProbe(root, Rect(100, 100, 10, 10));
    faint->setBackground(Color(1.0f, 0.0f, 0.0f, 0.002f));
    EXPECT_EQ(find(frame(*root), faint->getRect()), nullptr);
    begin();
    faint->drawBackground(faint->getRect());
    EXPECT_EQ(foreground().getObjects(DrawOrderFirst).size(), 1u);
}

TEST_F(WidgetDrawTest, NineSlicesAndFixedRatioSources)
{
    auto root = makeWidget("root", Rect(0, 0, 400, 400));
    auto sliced = makeProbe(root, Rect(100, 200, 200, 60));
    sliced->applyStyle(style("W\n"
                             "  image-source: /images/slice.png\n"
                             "  image-border-top: 3\n"
                             "  image-border-right: 5\n"
                             "  image-border-bottom: 7\n"
                             "  image-border-left: 11\n"));
    auto drawn = frame(*root);
    const Drawn* image = findTextured(drawn);
    ASSERT_NE(image, nullptr);
    // The centre comes first, tiled from its source.
    CoordsBuffer centre;
    centre.addRepeatedRects(Rect::fromCorners(111, 203, 294, 252), Rect::fromCorners(11, 3, 58, 24));
    const auto centreQuads = quadsOf(centre);
    ASSERT_GE(image->quads.size(), centreQuads.size() + 8);
    for (size_t i = 0; i < centreQuads.size(); ++i) {
        EXPECT_EQ(image->quads[i].dest, centreQuads[i].dest);
        EXPECT_EQ(image->quads[i].src, centreQuads[i].src);
    }
    EXPECT_TRUE(hasQuad(*image, Rect::fromCorners(295, 200, 299, 202), Rect::fromCorners(59, 0, 63, 2)));
    EXPECT_TRUE(hasQuad(*image, Rect::fromCorners(100, 253, 110, 259), Rect::fromCorners(0, 25, 10, 31)));

    struct Case
    {
        Size size;
        Rect source;
    };
    const Case cases[] = {
        { Size(200, 60), Rect::fromCorners(0, 6, 63, 24) },
        { Size(20, 100), Rect::fromCorners(29, 0, 34, 31) },
        { Size(128, 64), Rect::fromCorners(0, 0, 63, 31) },
    };
    for (const auto& c : cases) {
        auto fixed = makeWidget("fixed", Rect(Point(5, 5), c.size));
        fixed->applyStyle(style("W\n  image-source: /images/slice.png\n  image-fixed-ratio: true\n  image-clip: 1 1 2 2\n"));
        drawn = frame(*fixed);
        image = findTextured(drawn);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->quads.size(), 1u);
        EXPECT_EQ(image->quads[0].dest, fixed->getRect());
        EXPECT_EQ(image->quads[0].src, c.source) << c.size.width << "x" << c.size.height;
    }

    // A zero-sized image rectangle falls back to the widget's.
    auto zero = makeWidget("zero", Rect(0, 0, 30, 30));
    zero->applyStyle(style("W\n  image-source: /images/slice.png\n  image-fixed-ratio: true\n  image-rect: 0 0 0 0\n"));
    drawn = frame(*zero);
    image = findTextured(drawn);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->quads[0].dest, zero->getRect());

    // "image-border" sets all four sides and turns on the slices.
    auto bordered = makeWidget("bordered", Rect(0, 0, 30, 30));
    bordered->applyStyle(style("W\n  image-source: /images/slice.png\n  image-border: 4\n"));
    EXPECT_EQ(bordered->getImageBorder().left, 4);
    EXPECT_EQ(bordered->getImageBorder().bottom, 4);
    drawn = frame(*bordered);
    image = findTextured(drawn);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(hasQuad(*image, Rect::fromCorners(0, 0, 3, 3), Rect::fromCorners(0, 0, 3, 3)));
}

TEST_F(WidgetDrawTest, ImageQuadsAreBuiltOnlyWhenSomethingChanged)
{
    auto widget = makeWidget("image", Rect(10, 10, 64, 32));
    widget->applyStyle(style("W\n  image-source: /images/slice.png\n"));
    frame(*widget);
    frame(*widget);
    EXPECT_EQ(widget->getImageBuildCount(), 1u);

    widget->setRect(Rect(11, 10, 64, 32));
    frame(*widget);
    frame(*widget);
    EXPECT_EQ(widget->getImageBuildCount(), 2u);

    // The texture enters the Foreground atlas: sources move by its place there.
    const TexturePtr texture = widget->getImageTexture();
    AtlasRegion region;
    region.x = 100;
    region.y = 200;
    region.ready = true;
    texture->setAtlasRegion(1, &region);
    auto drawn = frame(*widget);
    frame(*widget);
    EXPECT_EQ(widget->getImageBuildCount(), 3u);
    const Drawn* image = findTextured(drawn);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->quads[0].src, Rect(100, 200, 64, 32));
    texture->setAtlasRegion(1, nullptr);
    frame(*widget);
    EXPECT_EQ(widget->getImageBuildCount(), 4u);

    // Every image key empties the cache.
    widget->applyStyle(style("W\n  image-color: #ff0000ff\n"));
    frame(*widget);
    EXPECT_EQ(widget->getImageBuildCount(), 5u);
}

TEST_F(WidgetDrawTest, AnimatedImagesDrawTheSharedOrTheWidgetsOwnFrame)
{
    // Two frames of ten seconds each.
    std::vector<fixtures::ApngFrame> frames;
    for (uint32_t colour : { 0xFF0000FFu, 0xFF00FF00u })
        frames.push_back({ .width = 4, .height = 4, .rgba = fixtures::solid(4, 4, colour), .delayNum = 100, .delayDen = 10 });
    const auto apng = fixtures::writeApng(4, 4, frames);
    writeFile("/images/anim.png", std::string(apng.begin(), apng.end()));

    auto shared = makeWidget("shared", Rect(0, 0, 8, 8));
    shared->setImageSource("/images/anim.png", false);
    const auto animated = std::dynamic_pointer_cast<AnimatedTexture>(shared->getImageTexture());
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->getCurrentFrame(), 0u);
    auto drawn = frame(*shared);
    ASSERT_NE(findTextured(drawn), nullptr);
    EXPECT_EQ(findTextured(drawn)->state.texture, shared->getImageTexture());

    auto own = makeWidget("own", Rect(0, 0, 8, 8));
    own->applyStyle(style("W\n  image-individual-animation: true\n  image-source: /images/anim.png\n"));
    drawn = frame(*own);
    ASSERT_NE(findTextured(drawn), nullptr);
    EXPECT_EQ(findTextured(drawn)->state.texture, animated->getFrames()[0]);
}

TEST_F(WidgetDrawTest, ImageSourceSizesTheWidgetAndKeepsItsStateOnFailure)
{
    // Size rules: an invalid rectangle takes the image's size, a sized one
    // keeps its own unless auto-resize is on.
    auto unsized = makeWidget("unsized");
    unsized->move(7, 9);
    unsized->setImageSource("/images/small.png", false);
    EXPECT_EQ(unsized->getRect(), Rect(7, 9, 40, 20));
    EXPECT_EQ(unsized->getImageTextureWidth(), 40);
    EXPECT_EQ(unsized->getImageTextureHeight(), 20);

    auto sized = makeWidget("sized", Rect(0, 0, 100, 100));
    sized->setImageSource("/images/small.png", false);
    EXPECT_EQ(sized->getRect(), Rect(0, 0, 100, 100));
    sized->applyStyle(style("W\n  image-auto-resize: true\n  image-source: /images/small.png\n"));
    EXPECT_EQ(sized->getRect(), Rect(0, 0, 40, 20));

    // Empty and "none" release the image.
    sized->setImageSource("", false);
    EXPECT_EQ(sized->getImageTexture(), nullptr);
    EXPECT_EQ(sized->getImageSource(), "");
    sized->applyStyle(style("W\n  image-source: small.png\n"));
    EXPECT_EQ(sized->getImageSource(), "/ui/small.png");
    sized->applyStyle(style("W\n  image-source: none\n"));
    EXPECT_EQ(sized->getImageTexture(), nullptr);
    EXPECT_EQ(sized->getImageSource(), "");

    // A missing file: the name is kept, no texture, the size stays.
    auto missing = makeWidget("missing", Rect(0, 0, 10, 10));
    missing->setImageSource("/images/small.png", false);
    missing->setImageSource("/images/absent.png", false);
    EXPECT_EQ(missing->getImageSource(), "/images/absent.png");
    EXPECT_EQ(missing->getImageTexture(), nullptr);
    EXPECT_EQ(missing->getRect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(missing->getImageTextureWidth(), 0);

    // Inline data from a style is decoded as written, not as a path of the style's folder.
    std::vector<uint8_t> pixels(3 * 2 * 4, 0x80);
    std::ostringstream png;
    encodePng(png, 3, 2, 4, pixels.data());
    const std::string data = Crypt::base64Encode(png.str());
    auto inline64 = makeWidget("inline");
    inline64->applyStyle(style("W\n  image-source: base64:" + data + "\n"));
    EXPECT_EQ(inline64->getImageTextureWidth(), 3);
    EXPECT_EQ(inline64->getImageSource(), "");

    // Bad data is a script error; the previous image and source stay.
    setGlobal("w", sized);
    sized->setImageSource("/images/small.png", false);
    const TexturePtr before = sized->getImageTexture();
    EXPECT_EQ(runString("return tostring(pcall(function() w:setImageSource('not base64!', true) end))"), "false");
    EXPECT_EQ(sized->getImageTexture(), before);
    EXPECT_EQ(sized->getImageSource(), "/images/small.png");

    // The offsets: "image-offset-x" moves only the left edge, "image-offset" the whole rectangle.
    auto offsets = makeWidget("offsets");
    offsets->applyStyle(style("W\n  image-rect: 0 0 10 10\n  image-offset-x: 5\n"));
    EXPECT_EQ(offsets->getImageRect(), Rect::fromCorners(5, 0, 9, 9));
    offsets->applyStyle(style("W\n  image-rect: 0 0 10 10\n  image-offset: 5 0\n"));
    EXPECT_EQ(offsets->getImageRect(), Rect::fromCorners(5, 0, 14, 9));
}

TEST_F(WidgetDrawTest, IconShaderAndColorSetters)
{
    auto widget = makeWidget("widget", Rect(0, 0, 10, 10));
    setGlobal("w", widget);
    run("w:setIcon('/images/icon.png')");
    EXPECT_EQ(widget->getIconTexture(), nullptr);
    settle();
    EXPECT_NE(widget->getIconTexture(), nullptr);
    run("w:setIcon('')");
    settle();
    EXPECT_EQ(widget->getIconTexture(), nullptr);

    // A widget destroyed before the pass ignores its icon.
    auto doomed = makeWidget("doomed");
    doomed->setIcon("/images/icon.png");
    doomed->destroy();
    settle();
    EXPECT_EQ(doomed->getIconTexture(), nullptr);

    // An unknown shader name leaves none; an empty one clears at once.
    run("w:setShader('no such shader')");
    settle();
    EXPECT_FALSE(widget->hasShader());
    run("w:setShader('')");
    EXPECT_FALSE(widget->hasShader());

    // The same colour again does not ask for a repaint.
    widget->setColor(Color(0xFF102030u));
    begin(); // takes the request
    ASSERT_FALSE(foreground().isRepaintRequested());
    widget->setColor(Color(0xFF102030u));
    EXPECT_FALSE(foreground().isRepaintRequested());
    widget->setColor(Color(0xFF102031u));
    EXPECT_TRUE(foreground().isRepaintRequested());
}

TEST_F(WidgetDrawTest, QrCodeKeysOrderAndSize)
{
    // "code-border" first: an empty code shows nothing, then the code with the border.
    auto bordered = std::make_shared<UIQrCode>();
    adopt(bordered);
    bordered->applyStyle(style("Q\n  code-border: 2\n  code: hello\n"));
    EXPECT_EQ(bordered->getCode(), "hello");
    EXPECT_EQ(bordered->getCodeBorder(), 2);
    EXPECT_EQ(bordered->getImageTextureWidth(), 21 + 2 * 2);
    EXPECT_EQ(bordered->getRect().size(), Size(25, 25));

    // "code" first encodes with the old border (and takes that height), then
    // again with the new one, which leaves the now valid size alone.
    auto reversed = std::make_shared<UIQrCode>();
    adopt(reversed);
    reversed->setRect(Rect(0, 0, 100, -1));
    reversed->applyStyle(style("Q\n  code: hello\n  code-border: 1\n"));
    EXPECT_EQ(reversed->getImageTextureWidth(), 23);
    EXPECT_EQ(reversed->getRect(), Rect(0, 0, 100, 21));

    // The border alone does not re-render; an empty code keeps the border.
    const TexturePtr shown = bordered->getImageTexture();
    bordered->setCodeBorder(5);
    EXPECT_EQ(bordered->getImageTexture(), shown);
    bordered->setCode("", 0);
    EXPECT_EQ(bordered->getImageTexture(), nullptr);
    EXPECT_EQ(bordered->getCode(), "");
    EXPECT_EQ(bordered->getCodeBorder(), 5);

    // A text too long for any version drops the picture but keeps the text.
    reversed->setCode(std::string(8000, 'x'), 1);
    EXPECT_EQ(reversed->getImageTexture(), nullptr);
    EXPECT_EQ(reversed->getCode().size(), 8000u);

    // Scripts make one and draw it through the image layer.
    EXPECT_EQ(runString("local q = UIQrCode.create()\n"
                        "q:setCode('abc', 0)\n"
                        "return q:getCode() .. ' ' .. q:getImageTextureWidth()"),
              "abc 21");
}
