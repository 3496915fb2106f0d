#pragma once

#include "app/core/applicationdrawevents.h"
#include "app/util/color.h"
#include "app/util/rect.h"
#include "app/util/size.h"
#include "ui/base/declarations.h"

#include <functional>

// The draw pool and widget drawing calls of the UI root. The graphics
// library installs DrawPoolManager::preDraw, Graphics::getViewportSize and
// UIWidget::draw here; a hook left unset draws nothing.
struct UIDrawHooks
{
    using PreDraw = std::function<void(DrawPoolType pool, const std::function<void()>& draw,
                                       const std::function<void()>& afterDraw, const Rect& dest, const Rect& src,
                                       const Color& color)>;
    PreDraw preDraw;
    std::function<Size()> viewportSize;
    std::function<void(UIWidget& widget, const Rect& visibleRect, DrawPoolType pool)> drawWidget;
};

extern UIDrawHooks g_uiDrawHooks;
