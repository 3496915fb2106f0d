#pragma once

#include "app/core/applicationdrawevents.h"
#include "app/platform/inputevent.h"
#include "app/util/color.h"
#include "app/util/size.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the graphical application calls in the window and in the graphics,
// UI, HTML, sound and game subsystems. Wired by the executable; a hook left
// unset does nothing and answers false or zero.
struct GraphicalServices
{
    // Window (main thread).
    std::function<void()> initWindow;
    std::function<void()> terminateWindow;
    std::function<void()> showWindow;
    std::function<void()> hideWindow;
    std::function<void()> pollWindow;
    std::function<void()> swapBuffers;
    std::function<void(const Color&)> setTitleBarColor;
    std::function<bool()> isWindowVisible;
    std::function<bool()> isVerticalSyncRequested;
    std::function<Size()> windowSize;
    std::function<float()> displayDensity;
    std::function<void(float)> setDisplayDensity; // stores it and tells the window
    std::function<int()> displayRefreshRate;
    // Hands the window the application's resize, input and close callbacks.
    std::function<void(std::function<void(const Size&)> onResize, std::function<void(const InputEvent&)> onInputEvent,
                       std::function<void()> onClose)> setWindowCallbacks;

    // Graphics and draw pools.
    std::function<void()> initGraphics;
    std::function<void()> terminateGraphics;
    std::function<void(const Size&)> resizeGraphics;
    std::function<Size()> viewportSize;
    std::function<void()> finishGpu;
    std::function<void(uint8_t spriteSize)> initDrawPools;
    std::function<void()> terminateDrawPools;
    std::function<void()> drawPools; // all pools to the screen, taking the ready frames
    // The pool is enabled and holds a frame the screen has not shown yet.
    std::function<bool(DrawPoolType)> isPoolFrameReady;
    std::function<void(const Size&)> resizeForegroundPool;
    // Screenshots: the viewport's RGBA pixels, rows bottom-up (main thread),
    // and their writing as an upright, opaque PNG (any thread; throws).
    std::function<std::vector<uint8_t>(const Size&)> readPixels;
    std::function<void(const Size&, const std::vector<uint8_t>&, const std::string&)> savePixelsAsPng;
    std::function<void()> pollTextures;
    std::function<void()> releaseIdleTextures;
    std::function<void()> updateFontScale;
    std::function<void()> pollParticles;
    std::function<void()> terminateParticles;

    // Thing types: the size of a category's list, and the release of one
    // thing type's textures when it was not drawn for longer than idleMillis.
    std::function<size_t(uint8_t category)> thingTypeCount;
    std::function<void(uint8_t category, size_t index, int64_t idleMillis)> releaseIdleThingType;

    // HTML and UI.
    std::function<void()> releaseHtmlDocuments;
    std::function<void()> initUi;
    std::function<void()> terminateUi;
    std::function<void()> renderUi;
    std::function<void(const Size&)> resizeUi;
    std::function<void(const InputEvent&)> uiInputEvent;

    // Sound.
    std::function<void()> initSound;
    std::function<void()> pollSound;
    std::function<void()> terminateSound;

    // Cursors and game.
    std::function<void()> clearMouseCursors;
    std::function<bool()> isGameOnline;
};
