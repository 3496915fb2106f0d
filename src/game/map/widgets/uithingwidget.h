#pragma once

#include "game/base/declarations.h"
#include "ui/widget/uiwidget.h"

#include <string>

// What the effect and missile widgets share: one thing of their kind, the
// widget's shader on it, drawn through a frame buffer like an item.
class UIThingWidget : public UIWidget
{
public:
    UIThingWidget();

    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    bool isVirtual() const { return m_virtual; }
    bool isShowingId() const { return m_showId; }

    void setShader(std::string_view name) override;
    bool hasShader() const override;
    void drawSelf(DrawPoolType drawPane) override;

protected:
    // Id 0 drops the thing; otherwise the thing (made when none is shown)
    // takes the id and the widget's shader.
    void setThingId(int id, ThingPtr (*make)());
    // The keys both widgets read; false for any other.
    bool applyThingKey(const KVMLNode& node);

    std::string m_shaderName;
    ThingPtr m_thing;
    bool m_virtual{ false };
    bool m_showId{ false };
    bool m_visible{ true };
};
