#pragma once

#include "game/objects/item.h"
#include "ui/widget/uiwidget.h"

#include <cstdint>
#include <string>

// Mirroring of a drawn item, as the frame buffer's release takes it.
namespace FlipDirection {
enum : uint8_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2
};
}

// Shows one item with its count, duration and charges texts.
class UIItem : public UIWidget
{
public:
    UIItem();

    void setItemId(int id);
    void setItem(const ItemPtr& item);
    void clearItem() { setItemId(0); }
    void setItemCount(int value);
    void setItemSubType(int value) { setItemCount(value); }
    void setItemVisible(bool visible) { m_itemVisible = visible; }
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    void setShowCount(bool show) { m_showCount = show; }
    void setShowDuration(bool show);
    void setShowCharges(bool show);
    void setDisplayCount(int count) { m_displayCount = count; }
    void setFlipDirection(uint8_t flip);

    int getItemId() const { return m_item ? m_item->getId() : 0; }
    int getItemCount() const { return m_item ? m_item->getCount() : 0; }
    int getItemSubType() const { return m_item ? m_item->getSubType() : 0; }
    int getItemCountOrSubType() const { return m_item ? m_item->getCountOrSubType() : 0; }
    const ItemPtr& getItem() const { return m_item; }
    bool isVirtual() const { return m_virtual; }
    bool isItemVisible() const { return m_itemVisible; }
    uint8_t getFlipDirection() const { return m_flipDirection; }
    int getDisplayCount() const { return m_displayCount; }
    bool isShowingCount() const { return m_showCount; }
    bool isShowingId() const { return m_showId; }

    void setShader(std::string_view name) override;
    bool hasShader() const override;

    // The widget's id and colour given to the shown item. The draw does it
    // for now; the client's pre-draw step is to call it instead once it
    // exists, so that a parallel UI pass only reads the item.
    void applyLook();

    // The texts the draw shows; empty when nothing is shown.
    std::string countText() const;
    std::string durationText() const;
    std::string chargesText() const;
    static std::string formatCount(int count);
    static std::string formatDuration(uint32_t seconds);

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;

private:
    // The id an item can take: one outside 16 bits names no type.
    uint16_t typeId() const;
    void drawTexts();

    std::string m_shaderName;
    ItemPtr m_item;
    int32_t m_itemId{ 0 };
    bool m_virtual{ false };
    bool m_showId{ false };
    bool m_itemVisible{ true };
    bool m_showCount{ true };
    bool m_showDuration{ false };
    bool m_showCharges{ false };
    int32_t m_displayCount{ 0 };
    uint8_t m_flipDirection{ FlipDirection::None };
};
