#include "graphics/gl/glfixture.h"

#include "graphics/text/fontmanager.h"
#include "graphics/text/ttfloader.h"
#include "resources/resourcemanager.h"
#include "script/api/ui/uiapi.h"
#include "script/luainterface.h"
#include "ui/manager/uimanager.h"
#include "ui/widget/uiwidget.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

// Hears the presses and releases that reach it.
class GrabProbe : public UIWidget
{
public:
    bool onMousePress(const Point& pos, Fw::MouseButton button) override
    {
        presses.push_back(pos);
        return UIWidget::onMousePress(pos, button);
    }
    bool onMouseRelease(const Point& pos, Fw::MouseButton button) override
    {
        releases.push_back(pos);
        return UIWidget::onMouseRelease(pos, button);
    }

    std::vector<Point> presses;
    std::vector<Point> releases;
};

namespace {

// Widgets under the UI root, drawn through the Foreground pool into the
// window frame after frame, with DejaVu Sans in a temporary folder.
class WidgetFrameGlTest : public WindowPoolFixture
{
protected:
    void SetUp() override
    {
        WindowPoolFixture::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "qen-widgetframe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", m_folder / "DejaVuSans.ttf");
        g_resources.init("test");
        ASSERT_TRUE(g_resources.addSearchPath(m_folder.string(), true));
        g_lua.init();
        script::registerUiApi();
        g_lua.registerClass("GrabProbe", "UIWidget");
        g_ui.init();
        g_ui.setMousePositionSource([this] { return m_pointer; });
        g_ui.getRootWidget()->setRect(Rect(0, 0, m_window.width, m_window.height));
        TTFLoader::init();
        g_fonts.clearFonts();
        m_font = g_fonts.importTTF("/DejaVuSans.ttf", 24, "");
        ASSERT_FALSE(m_font.empty());
    }

    void TearDown() override
    {
        g_ui.terminate();
        g_dispatcher.poll();
        g_fonts.clearFonts();
        TTFLoader::terminate();
        g_lua.terminate();
        g_resources.terminate();
        std::filesystem::remove_all(m_folder);
        WindowPoolFixture::TearDown();
    }

    UIWidgetPtr label(const Rect& rect, std::string_view text)
    {
        auto made = std::make_shared<UIWidget>();
        g_ui.getRootWidget()->addChild(made);
        made->setRect(rect);
        made->setFont(m_font);
        made->setColor(Color(0xFFFFFFFFu));
        made->setTextAlign(Fw::AlignTopLeft);
        made->setText(text);
        return made;
    }

    // One frame as the application draws it: the UI root into the pool,
    // then every pool into the window. The first frame of a new font also
    // places it in the atlas, so each step draws twice.
    void frame()
    {
        for (int i = 0; i < 2; ++i) {
            g_dispatcher.poll();
            g_drawPool.get(DrawPoolForeground)->repaint();
            const UIWidgetPtr root = g_ui.getRootWidget();
            g_drawPool.preDraw(DrawPoolForeground, [&] { root->draw(root->getRect(), DrawPoolForeground); });
            drawFrame();
        }
    }

    // Columns of the rectangle with a lit pixel (any channel above 64).
    std::vector<int> litColumns(const Rect& area) const
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(area.width()) * area.height() * 4);
        glReadPixels(area.x1, m_window.height - 1 - area.y2, area.width(), area.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<int> columns;
        for (int x = 0; x < area.width(); ++x) {
            for (int y = 0; y < area.height(); ++y) {
                const uint8_t* pixel = &rgba[(static_cast<size_t>(y) * area.width() + x) * 4];
                if (pixel[0] > 64 || pixel[1] > 64 || pixel[2] > 64) {
                    columns.push_back(area.x1 + x);
                    break;
                }
            }
        }
        return columns;
    }

    void send(Fw::InputEventType type, const Point& pos)
    {
        m_pointer = pos;
        InputEvent event;
        event.type = type;
        event.mouseButton = Fw::MouseLeftButton;
        event.mousePos = pos;
        g_ui.inputEvent(event);
    }

    std::filesystem::path m_folder;
    std::string m_font;
    Point m_pointer;
};


}

TEST_F(WidgetFrameGlTest, AGrabbingPopupHearsAClickOutsideItself)
{
    auto popup = std::make_shared<GrabProbe>();
    g_ui.getRootWidget()->addChild(popup);
    popup->setRect(Rect(100, 100, 200, 120));
    popup->setClipping(true);
    popup->setBackgroundColor(Color(0xFF0000FFu));
    auto under = label(Rect(500, 400, 100, 40), "");
    frame();
    ASSERT_TRUE(near(windowPixel(150, 150), { 255, 0, 0 }));

    popup->grabMouse();
    send(Fw::InputMousePress, { 550, 420 });
    send(Fw::InputMouseRelease, { 550, 420 });
    EXPECT_EQ(popup->presses, std::vector<Point>{ Point(550, 420) });
    EXPECT_EQ(popup->releases, std::vector<Point>{ Point(550, 420) });

    // Closing on it: the popup goes and the window shows none of it.
    popup->ungrabMouse();
    popup->destroy();
    frame();
    EXPECT_TRUE(near(windowPixel(150, 150), { 0, 0, 0 }));
    EXPECT_FALSE(g_ui.isMouseGrabbed());
    under->destroy();
}

TEST_F(WidgetFrameGlTest, AShortenedLabelLeavesNoPixelOfTheOldText)
{
    const Rect area(20, 20, 600, 60);
    auto text = label(area, "WWWWWWWWWW long text");
    text->setTextAutoResize(true);
    frame();
    const std::vector<int> before = litColumns(area);
    ASSERT_FALSE(before.empty());
    ASSERT_GT(before.back(), 300);

    text->setText("x");
    frame();
    const std::vector<int> after = litColumns(area);
    ASSERT_FALSE(after.empty());
    // Only the x is left: a dozen columns at the start of the label.
    EXPECT_LT(after.back(), area.x1 + 20);
    text->destroy();
}

TEST_F(WidgetFrameGlTest, ATextEventIsClickableAndUnderlinedOverItsWholeWidth)
{
    auto text = label(Rect(20, 20, 600, 60), "");
    text->setEventListener(UIWidget::EVENT_TEXT_CLICK);
    text->setText("[text-event]Alice Smith wins[/text-event]");
    frame();

    ASSERT_EQ(text->getText(), "Alice Smith wins");
    ASSERT_EQ(text->getTextEventAreas().size(), 1u);
    const Rect areaRect = text->getTextEventAreas().front().rect;
    // The glyphs as drawn: from the A to the s, spaces included.
    const std::vector<int> ink = litColumns(Rect(20, 20, 600, areaRect.y2 - 20 - 2));
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(areaRect.x1, ink.front() + 1);
    EXPECT_GE(areaRect.x2, ink.back() - 1);
    const int middle = (areaRect.y1 + areaRect.y2) / 2;
    for (int x = areaRect.x1; x <= areaRect.x2; ++x)
        ASSERT_EQ(text->getTextByPos(Point(x, middle)), "Alice Smith wins") << x;
    EXPECT_EQ(text->getTextByPos(Point(areaRect.x2 + 2, middle)), "");

    // The dotted underline runs from the first glyph to the last one.
    const VertexArray& underline = text->getTextUnderlineCoords()->getVertexArray();
    ASSERT_GT(underline.vertexCount(), 0);
    float left = 1e9f;
    float right = -1e9f;
    for (int i = 0; i < underline.vertexCount(); ++i) {
        left = std::min(left, underline.vertices()[2 * i]);
        right = std::max(right, underline.vertices()[2 * i]);
    }
    EXPECT_LE(left, ink.front() + 1.0f);
    EXPECT_GE(right, ink.back() - 2.0f);
    // And it reaches the window: dashes show in the gaps of the last word.
    const int from = ink.back() - 24;
    const std::vector<int> underlineRow = litColumns(Rect(from, areaRect.y2, ink.back() - from + 1, 1));
    int dashesInGaps = 0;
    for (int x : underlineRow)
        dashesInGaps += std::find(ink.begin(), ink.end(), x) == ink.end() ? 1 : 0;
    EXPECT_GT(dashesInGaps, 0);
    text->destroy();
}
