#include "game/creatures/creature.h"

#include "app/core/graphicalapplication.h"
#include "game/base/gameconfig.h"
#include "game/creatures/localplayer.h"
#include "game/base/mapplacement.h"
#include "game/objects/statictext.h"
#include "game/things/drawing/thingdrawtarget.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/shaders/shadermanager.h"
#include "graphics/textures/texture.h"
#include "net/gamefeature.h"
#include "net/gamehook.h"
#include "ui/widget/uiwidget.h"

#include <cmath>
#include <string>

namespace {

constexpr uint8_t InformationHiddenType = 5;
constexpr uint8_t NoType = 255;
constexpr uint16_t FirstVersionWithoutNpcBars = 1100;
constexpr uint16_t FirstVersionWithIcons = 1281;
constexpr int BarFill = 29;
constexpr int IconStep = 14;
constexpr int HarmonyPips = 5;
constexpr int InformationFlags = DrawFlag::HealthBars | DrawFlag::Names | DrawFlag::ManaBar | DrawFlag::Harmony;

const Color CoveredColor(96, 96, 96);
const Color BlueNpcColor(102, 204, 255);
const Color BarFrameColor(0, 0, 0);
const Color ManaShieldColor(128, 0, 128);
const Color ManaColor(0, 0, 255);
const Color HarmonyOnColor(255, 152, 84);
const Color SereneOnColor(212, 55, 255);
const Color OffColor(64, 64, 64);

// A fill whose right end lies left of its start adds nothing.
void fill(ThingDrawTarget& target, const Rect& rect, const Color& color)
{
    if (rect.isValid())
        target.addFilledRect(rect, color);
}

// The next row of bars: as high as the last one, sharing its last row.
Rect barBelow(const Rect& bar)
{
    return Rect(Point(bar.left(), bar.bottom()), Point(bar.right(), 2 * bar.bottom() - bar.top()));
}

Rect barFill(const Rect& bar, double ratio)
{
    return Rect(Point(bar.left() + 1, bar.top() + 1), Point(bar.left() + static_cast<int>(ratio * BarFill), bar.bottom() - 1));
}

void keepInside(Rect& rect, const Rect& area)
{
    if (rect.right() > area.right())
        rect.translate(Point(area.right() - rect.right(), 0));
    if (rect.bottom() > area.bottom())
        rect.translate(Point(0, area.bottom() - rect.bottom()));
    if (rect.left() < area.left())
        rect.translate(Point(area.left() - rect.left(), 0));
    if (rect.top() < area.top())
        rect.translate(Point(0, area.top() - rect.top()));
}

void drawMark(ThingDrawTarget& target, const TexturePtr& texture, const Point& at)
{
    const Size size = texture->getSize();
    target.addTexturedRect(Rect(at, size), texture, Rect(Point(), size), Color::white);
}

} // namespace

void Creature::drawInformation(const MapPlacement& info, const Point& dest, int flags)
{
    if (m_type == InformationHiddenType || m_healthPercent == 0 || (isInvisible() && !isPlayer()) || (flags & InformationFlags) == 0)
        return;

    const Position position = getPosition();
    const Position& camera = info.camera;
    const AwareRange& range = info.awareRange;
    if (position.z != camera.z || position.x < camera.x - (range.left - 1) || position.x > camera.x + (range.right - 2) ||
        position.y < camera.y - (range.top - 1) || position.y > camera.y + (range.bottom - 2))
        return;

    if (g_gameConfig.isDrawingInformationByWidget()) {
        if (m_widgetInformation) {
            g_drawPool.select(DrawPoolForeground);
            m_widgetInformation->draw(info.rect, DrawPoolForeground);
            g_drawPool.select(DrawPoolMap);
        }
        return;
    }

    int a = 16;
    int b = -2;
    if (!g_gameHook.getFeature(Kvc::GameNegativeOffset)) {
        a -= getDisplacementX();
        b -= getDisplacementY();
    }
    const int elevation = getDrawElevation();
    const float s = info.scaleFactor;
    const auto jumpX = static_cast<int>(std::roundf(m_jumpOffset.x));
    const auto jumpY = static_cast<int>(std::roundf(m_jumpOffset.y));
    int x = static_cast<int>(
                static_cast<float>(static_cast<int>(static_cast<float>(m_walkOffset.x - elevation + a - jumpX) * s) + dest.x -
                                   info.drawOffset.x) *
                info.horizontalStretchFactor) +
            info.rect.x();
    int y = static_cast<int>(
                static_cast<float>(static_cast<int>(static_cast<float>(m_walkOffset.y - elevation + b - jumpY) * s) + dest.y -
                                   info.drawOffset.y) *
                info.verticalStretchFactor) +
            info.rect.y();

    Color color = m_informationColor;
    if (m_covered)
        color = CoveredColor;
    else if (g_gameHook.getFeature(Kvc::GameBlueNpcNameColor) && isNpc() && m_healthPercent == 100)
        color = BlueNpcColor;

    const Size& textSize = m_name.getTextSize();
    int lift = 12;
    int gap = 0;
    if (g_gameConfig.isAdjustCreatureInformationBasedCropSize()) {
        lift = getExactSize();
        gap = lift - textSize.height;
    }

    const float k = g_app.getCreatureInformationScale();
    if (k != 1.0f) {
        x = static_cast<int>(static_cast<float>(x) - static_cast<float>(x) * (1.0f - 1.0f / k));
        y = static_cast<int>(static_cast<float>(y) - static_cast<float>(y) * (1.0f - 1.0f / k));
    }

    const int barLeft = static_cast<int>(x - 15.5);
    Rect bar(Point(barLeft, y - gap), Point(barLeft + 30, y - gap + 3));
    Rect name(Point(static_cast<int>(x - textSize.width * 0.5), y - lift), textSize);
    if (bar.top() < name.bottom() + 2)
        bar = Rect(Point(bar.left(), name.top() + textSize.height + 1), Point(bar.right(), name.top() + textSize.height + 4));

    if (k == 1.0f) {
        keepInside(bar, info.rect);
        keepInside(name, info.rect);
    }

    auto margin = static_cast<uint8_t>(static_cast<int>(12 * s));
    if (isLocalPlayer())
        margin = static_cast<uint8_t>(static_cast<int>(2 * s * margin));
    if (name.top() == info.rect.top()) {
        bar.moveTo(Point(bar.left(), name.top() + margin));
        if (bar.bottom() == info.rect.bottom())
            name.moveTo(Point(name.left(), bar.top() - margin));
    }

    ThingDrawTarget& target = ThingDrawTarget::current();
    g_drawPool.select(DrawPoolMapLayer);
    if (k != 1.0f)
        if (DrawPool* pool = g_drawPool.get(DrawPoolMapLayer))
            pool->scale(k);

    // Only the game's local player is a LocalPlayer.
    const auto* player = isLocalPlayer() ? static_cast<const LocalPlayer*>(this) : nullptr;
    const bool isPlayerSelf = player != nullptr;
    if ((flags & DrawFlag::HealthBars) != 0 && (g_gameHook.getClientVersion() < FirstVersionWithoutNpcBars || !isNpc())) {
        target.addFilledRect(bar, BarFrameColor);
        fill(target, barFill(bar, m_healthPercent / 100.0), color);
        if ((flags & DrawFlag::ManaBar) != 0 && isPlayerSelf) {
            if (player->isMage() && player->getMaxManaShield() != 0) {
                bar = barBelow(bar);
                target.addFilledRect(bar, BarFrameColor);
                fill(target, barFill(bar, static_cast<double>(player->getManaShield()) / player->getMaxManaShield()), ManaShieldColor);
            }
            bar = barBelow(bar);
            target.addFilledRect(bar, BarFrameColor);
            const uint32_t maxMana = player->getMaxMana();
            fill(target, barFill(bar, maxMana == 0 ? 1.0 : static_cast<double>(player->getMana()) / maxMana), ManaColor);
        }
    }

    if ((flags & DrawFlag::Harmony) != 0 && isPlayerSelf && g_gameHook.getFeature(Kvc::GameVocationMonk) && player->isMonk()) {
        const Rect row = barBelow(bar);
        target.addFilledRect(row, BarFrameColor);
        for (int i = 0; i < HarmonyPips; ++i) {
            const Rect pip(Point(row.left() + 1 + 6 * i, row.top() + 1), Point(row.left() + 5 + 6 * i, row.bottom() - 1));
            fill(target, pip, i < player->getHarmony() ? HarmonyOnColor : OffColor);
        }
        const int center = (row.left() + row.right()) / 2;
        const int height = row.bottom() - row.top();
        const Rect box(Point(center - 6, row.bottom()), Point(center + 6, row.bottom() + height));
        target.addFilledRect(box, BarFrameColor);
        fill(target, Rect(Point(center - 5, row.bottom() + 1), Point(center + 5, row.bottom() + height - 1)),
             player->isSerene() ? SereneOnColor : OffColor);
        bar = box;
    }

    if ((flags & DrawFlag::Names) != 0) {
        DrawPool* pool = g_drawPool.get(DrawPoolMapLayer);
        const auto shader = m_nameShader.empty() ? nullptr : g_shaders.getShader(m_nameShader);
        if (pool && shader)
            pool->setShaderProgram(shader);
        target.addText(m_name, name, color);
        if (pool && shader)
            pool->setShaderProgram(nullptr);
        if (m_text) {
            const Size& size = m_text->getCachedText().getTextSize();
            const Rect rect(Point(static_cast<int>(x - size.width * 0.5), y + 15), size);
            m_text->drawText(Point((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2), rect);
        }
    }

    const int left = bar.left();
    const int top = bar.top();
    if (m_skull != 0 && m_skullTexture)
        drawMark(target, m_skullTexture, Point(static_cast<int>(left + 27.5), top + 5));
    if (m_shield != 0 && m_shieldTexture && m_showShieldTexture)
        drawMark(target, m_shieldTexture, Point(static_cast<int>(left + 15.5), top + 5));
    if (m_emblem != 0 && m_emblemTexture)
        drawMark(target, m_emblemTexture, Point(static_cast<int>(left + 27.5), top + 16));
    if (m_type != NoType && m_typeTexture)
        drawMark(target, m_typeTexture, Point(static_cast<int>(left + 39.5), top + 16));
    if (m_icon != 0 && m_iconTexture)
        drawMark(target, m_iconTexture, Point(static_cast<int>(left + 27.5), top + 5));
    if (g_gameConfig.isDrawingTyping() && m_typing && m_typingIconTexture)
        drawMark(target, m_typingIconTexture, Point(static_cast<int>(x + textSize.width * 0.5 + 2), name.top() - 4));

    if (m_icons && g_gameHook.getClientVersion() >= FirstVersionWithIcons) {
        int shown = 0;
        for (const IconTexture& icon : m_icons->textures) {
            if (!icon.texture)
                continue;
            const Rect rect(Point(static_cast<int>(left + 27.5), top + 5 + IconStep * shown), icon.clip.size());
            target.addTexturedRect(rect, icon.texture, icon.clip, Color::white);
            if (icon.count != 0) {
                CachedText& text = m_icons->countText;
                text.setText(std::to_string(icon.count));
                const Size& size = text.getTextSize();
                target.addText(text, Rect(Point(rect.right() + 2, rect.top() + (icon.clip.height() - size.height) / 2), size),
                               Color::white);
            }
            ++shown;
        }
    }

    g_drawPool.select(DrawPoolMap);
}
