#pragma once

#include "../graphics/benchfont.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/text/fontmanager.h"
#include "ui/widget/uiwidget.h"

#include <vector>

// Wrapping labels in the bench font, drawn into the Foreground pool.
struct TextScene
{
    TextScene()
    {
        g_fonts.addFont(font);
        g_drawPool.init(32);
        g_drawPool.select(DrawPoolForeground);
        pool = g_drawPool.get(DrawPoolForeground);
    }
    ~TextScene()
    {
        for (const auto& widget : widgets)
            widget->destroy();
        g_drawPool.resetSelectedPool();
        g_drawPool.terminate();
        g_fonts.clearFonts();
    }

    UIWidgetPtr add(const Rect& rect, uint8_t listeners = 0)
    {
        auto widget = std::make_shared<UIWidget>();
        widget->setRect(rect);
        widget->setFont(font->getName());
        widget->setTextAlign(Fw::AlignTopLeft);
        widget->setTextWrap(true);
        if (listeners)
            widget->setEventListener(static_cast<WidgetEvents>(listeners));
        widgets.push_back(widget);
        return widget;
    }

    // The frame's objects go, so the pool does not grow across iterations.
    void endFrame()
    {
        pool->publishFrame();
        pool->resetState();
    }

    BitmapFontPtr font = benchFont();
    DrawPool* pool{ nullptr };
    std::vector<UIWidgetPtr> widgets;
};
