#pragma once

#include <cstdint>
#include <string>

// The draw pools, by the index every drawing subsystem writes into.
enum DrawPoolType : uint8_t
{
    DrawPoolMap = 0,
    DrawPoolMapLayer = 1, // rebuilt by the client inside its foreground-map step
    DrawPoolLight = 2,
    DrawPoolForegroundMap = 3,
    DrawPoolForeground = 4, // the foreground user interface
    DrawPoolCount = 5,
    DrawPoolNone = DrawPoolCount
};

// How the application asks the game layer to prepare, test and build its
// draw pools; implemented by the client.
class ApplicationDrawEvents
{
public:
    virtual ~ApplicationDrawEvents() = default;

    virtual void preDraw() = 0;
    virtual void draw(DrawPoolType type) = 0;
    virtual bool canDraw(DrawPoolType type) const = 0;
    virtual bool isLoadingAsyncTexture() = 0;
    virtual bool forcesLoadingAsyncTexture() = 0;
    virtual void onLoadingAsyncTextureChange(bool loadingAsync) = 0;
    virtual void doMapScreenshot(std::string fileName) = 0;
};
