#pragma once

#include "widgettest.h"

#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/fontfixtures.h"
#include "graphics/text/fontmanager.h"
#include "graphics/text/ttfloader.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/kvml/kvmlnode.h"
#include "script/api/ui/uiwidgettextapi.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// A widget that counts its text and font events and shows its caches.
class TextProbeWidget : public UIWidget
{
public:
    void onTextChange(const std::string& text, const std::string& oldText) override
    {
        ++textChanges;
        lastOldText = oldText;
        UIWidget::onTextChange(text, oldText);
    }
    void onFontChange(const std::string& font) override
    {
        fontChanges.push_back(font);
        UIWidget::onFontChange(font);
    }

    int wrapWidth() const { return m_textWrapWidth; }
    void setTextDrawOrder(uint8_t order) { m_textDrawOrder = order; }
    const CoordsBufferPtr& textCoords() const { return m_textCoordsBuffer; }

    int textChanges{ 0 };
    std::string lastOldText;
    std::vector<std::string> fontChanges;
};
using TextWidgetPtr = std::shared_ptr<TextProbeWidget>;

// A texture with a GL name, as the draw code sees a loaded font's.
struct NamedTexture : Texture
{
    NamedTexture()
    {
        setId(41);
        updateHash();
    }
};

inline KVMLNodePtr styleNode(const std::string& text)
{
    std::istringstream in(text);
    return KVMLDocument::parse(in, "fixture.kvui")->children().front();
}

// Widgets over the font manager holding "synthetic": 8 × 16 glyphs with
// integer scaling; the DejaVu files are under "/fonts/" and at the root.
template<typename Base>
class TextFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        script::registerUiWidgetTextApi();
        g_lua.registerClass("TextProbeWidget", "UIWidget");
        g_fonts.clearFonts();
        font = fixtures::syntheticFont(8, Size(0, 0), 16);
        font->setTexture(std::make_shared<NamedTexture>());
        g_fonts.addFont(font);
    }

    void TearDown() override
    {
        for (const auto& widget : made)
            widget->destroy();
        made.clear();
        g_fonts.clearFonts();
        Base::TearDown();
    }

    TextWidgetPtr makeText(const Rect& rect = {}, Fw::AlignmentFlag align = Fw::AlignTopLeft)
    {
        auto widget = std::make_shared<TextProbeWidget>();
        made.push_back(widget);
        widget->setRect(rect);
        widget->setFont("synthetic");
        widget->setTextAlign(align);
        widget->fontChanges.clear();
        return widget;
    }

    void installDejaVu()
    {
        const std::string source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        std::ifstream in(source, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << source;
        this->writeFile("/fonts/DejaVuSans.ttf", bytes);
        this->writeFile("/DejaVuSans.ttf", bytes);
        TTFLoader::init();
    }

    BitmapFontPtr font;
    std::vector<TextWidgetPtr> made;
};

using WidgetTextTest = TextFixture<WidgetTest>;
using HtmlWidgetTextTest = TextFixture<HtmlWidgetTest>;

// The Foreground pool selected with a fresh frame, over any text fixture.
template<typename Base>
class ForegroundPoolFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
        pool = g_drawPool.get(DrawPoolForeground);
        pool->resetState();
    }
    void TearDown() override
    {
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        Base::TearDown();
    }

    std::vector<DrawObject> objects(DrawOrder order = DrawOrderFirst) const { return pool->getObjects(order); }

    DrawPool* pool{ nullptr };
};

using WidgetTextDrawTest = ForegroundPoolFixture<WidgetTextTest>;
