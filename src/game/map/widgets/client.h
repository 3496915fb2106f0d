#pragma once

#include "app/core/applicationdrawevents.h"
#include "game/map/widgets/uimap.h"

#include <array>
#include <functional>
#include <string>

// The game's side of the application loops: which map pools are built, and
// from which map widget; it also starts and stops the game layer and keeps
// the opacities effects and missiles are drawn with.
//
// Only the processing thread writes the cached widget (preDraw and the map
// pool's draw); preDraw hands a copy to the frame's light and foreground-map
// tasks, which only read it.
class Client final : public ApplicationDrawEvents
{
public:
    static constexpr int EffectSources = 5;

    // Registers the game layer's script names; the executable sets it.
    void setLuaRegistration(std::function<void()> registration) { m_luaRegistration = std::move(registration); }
    void init();
    void terminate();

    void preDraw() override;
    void draw(DrawPoolType type) override;
    bool canDraw(DrawPoolType type) const override;
    bool isLoadingAsyncTexture() override;
    bool forcesLoadingAsyncTexture() override { return isLoadingAsyncTexture(); }
    void onLoadingAsyncTextureChange(bool loadingAsync) override;
    void doMapScreenshot(std::string fileName) override;

    const UIMapPtr& getMapWidget() const { return m_mapWidget; }

    void setEffectAlpha(float alpha) { m_effectAlphas[0] = alpha; }
    void setOwnSpellEffectAlpha(float alpha) { m_effectAlphas[1] = alpha; }
    void setOtherPlayerSpellEffectAlpha(float alpha) { m_effectAlphas[2] = alpha; }
    void setCreatureSpellEffectAlpha(float alpha) { m_effectAlphas[3] = alpha; }
    void setBossAreaCreatureEffectAlpha(float alpha) { m_effectAlphas[4] = alpha; }
    void setMissileAlpha(float alpha) { m_missileAlpha = alpha; }
    // 1 for a source no setter names.
    float getEffectAlpha(uint8_t source) const { return source < EffectSources ? m_effectAlphas[source] : 1.0f; }
    float getMissileAlpha() const { return m_missileAlpha; }

    // The game's built-in sprite size, for the draw pools made before its
    // configuration is read.
    static uint8_t getSpriteSize() { return 32; }

private:
    void dropMapWidget();
    // Processing thread: the "gameMapPanel" under the interface root.
    void findMapWidget();

    std::function<void()> m_luaRegistration;
    UIMapPtr m_mapWidget;
    // The frame's copy, for the parallel light and foreground-map tasks.
    UIMapPtr m_frameWidget;
    std::array<float, EffectSources> m_effectAlphas{ 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    float m_missileAlpha{ 1.0f };
};

extern Client g_client;
