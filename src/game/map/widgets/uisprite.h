#pragma once

#include "ui/widget/uiwidget.h"

#include <cstdint>
#include <memory>

class Texture;

// Shows one sprite of the sprite store.
class UISprite : public UIWidget
{
public:
    // Ignored while the sprite store is not loaded.
    void setSpriteId(int id);
    void clearSprite() { setSpriteId(0); }
    int getSpriteId() const { return m_spriteId; }
    void setSpriteColor(const Color& color) { m_spriteColor = color; }
    const Color& getSpriteColor() const { return m_spriteColor; }
    bool hasSprite() const { return m_texture != nullptr; }
    void setSpriteVisible(bool visible) { m_spriteVisible = visible; }
    bool isSpriteVisible() const { return m_spriteVisible; }

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;

private:
    static constexpr int RetryMillis = 50;

    std::shared_ptr<Texture> m_texture;
    uint16_t m_spriteId{ 0 };
    Color m_spriteColor{ Color::white };
    bool m_spriteVisible{ true };
};
