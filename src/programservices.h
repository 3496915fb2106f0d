#pragma once

// How the executable wires its subsystems into the application's hooks, and
// its stand-in for the game layer: shared with what starts the client in a
// process of its own (the frame-cost benchmark).

#include "app/core/applicationdrawevents.h"

#include <cstdint>
#include <string>
#include <vector>

// Draws nothing of its own until the game layer is built; its pools repaint
// when their period allows.
class StandInClient final : public ApplicationDrawEvents
{
public:
    void init(std::vector<std::string>&);
    void terminate();

    void preDraw() override {}
    void draw(DrawPoolType) override {}
    bool canDraw(DrawPoolType type) const override;
    // Sprite sheets of newer clients load on the worker pool.
    bool isLoadingAsyncTexture() override;
    bool forcesLoadingAsyncTexture() override { return isLoadingAsyncTexture(); }
    void onLoadingAsyncTextureChange(bool) override;
    void doMapScreenshot(std::string) override {}

    // The game configuration's built-in sprite size.
    static uint8_t getSpriteSize() { return 32; }
};

// Window, graphics, interface, network, proxies, configurations and
// resources into g_app's services.
void connectProgramServices();
