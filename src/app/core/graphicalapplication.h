#pragma once

#include "app/core/application.h"
#include "app/core/applicationdrawevents.h"
#include "app/core/framecounter.h"
#include "app/core/graphicalservices.h"
#include "app/core/timer.h"
#include "app/util/size.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class GraphicalApplicationContext : public ApplicationContext
{
public:
    GraphicalApplicationContext(uint8_t spriteSize, std::shared_ptr<ApplicationDrawEvents> drawEvents) :
        m_spriteSize(spriteSize), m_drawEvents(std::move(drawEvents)) {}

    uint8_t getSpriteSize() const { return m_spriteSize; }
    const std::shared_ptr<ApplicationDrawEvents>& getDrawEvents() const { return m_drawEvents; }

private:
    uint8_t m_spriteSize;
    std::shared_ptr<ApplicationDrawEvents> m_drawEvents;
};

// The application with a window: the graphics loop on the main thread and
// the processing loop on the worker pool, their frame counters and the
// drawing settings that scripts and the game layer change.
class GraphicalApplication : public Application
{
public:
    // Thing types examined per cache-collection step.
    static constexpr size_t ThingTypesPerStep = 500;
    static constexpr uint8_t ThingCategoryCount = 4;

    GraphicalApplication() = default;
    ~GraphicalApplication() override;

    void init(std::vector<std::string>& args, ApplicationContext* context) override;
    void deinit() override;
    void terminate() override;
    void run() override;
    void poll() override;
    void close() override;

    void setGraphicalServices(GraphicalServices services) { m_graphics = std::move(services); }
    GraphicalServices& getGraphicalServices() { return m_graphics; }

    void mainPoll();
    void processingLoop();
    void collectCaches();
    void releaseIdleThingTextures();
    bool canRebuildPools() const;
    void resize(const Size& size);
    void inputEvent(const InputEvent& event);
    void presentFrame();
    void setHUDScale(float scale);
    void doScreenshot(std::string fileName);
    void doMapScreenshot(std::string fileName);
    float getHUDScale() const;
    bool isScaled() const;

    // Frame rates.
    uint16_t getFps() const { return m_graphicsFrames.getFps(); }
    uint16_t getGraphicsFps() const { return m_graphicsFrames.getFps(); }
    uint16_t getProcessingFps() const { return m_processingFrames.getFps(); }
    uint16_t getMaxFps() const { return m_graphicsFrames.getMaxFps(); }
    void setMaxFps(uint16_t max) { m_graphicsFrames.setMaxFps(max); }
    uint16_t getTargetFps() const { return m_graphicsFrames.getTargetFps(); }
    void setTargetFps(uint16_t target) { m_graphicsFrames.setTargetFps(target); }
    void resetTargetFps() { m_graphicsFrames.resetTargetFps(); }
    uint16_t getProcessingTargetFps() const { return m_processingFrames.getTargetFps(); }
    bool mustOptimize() const;

    // Drawing settings.
    bool isOnInputEvent() const { return m_onInputEvent.load(); }
    void optimize(bool optimize) { m_optimize = optimize; }
    bool isOptimizing() const { return m_optimize.load(); }
    void forceEffectOptimization(bool force) { m_forceEffectOptimization = force; }
    bool isForcingEffectOptimization() const { return m_forceEffectOptimization.load(); }
    void setDrawEffectOnTop(bool onTop) { m_drawEffectOnTop = onTop; }
    bool isDrawingEffectsOnTop() const { return m_drawEffectOnTop.load(); }
    void setDrawTexts(bool drawTexts) { m_drawTexts = drawTexts; }
    bool isDrawingTexts() const { return m_drawTexts.load(); }
    void setLowLatency(bool lowLatency) { m_lowLatency.exchange(lowLatency); }
    void setLoadingAsyncTexture(bool loadingAsync);
    bool isLoadingAsyncTexture() const;
    void setCreatureInformationScale(float scale) { m_creatureInformationScale = scale; }
    float getCreatureInformationScale() const { return m_creatureInformationScale.load(); }
    void setAnimatedTextScale(float scale) { m_animatedTextScale = scale; }
    float getAnimatedTextScale() const { return m_animatedTextScale.load(); }
    void setStaticTextScale(float scale) { m_staticTextScale = scale; }
    float getStaticTextScale() const { return m_staticTextScale.load(); }
    static bool isEncrypted() { return false; }

private:
    void graphicsLoop();
    void runProcessingTask();
    void drawFrame();
    void updateProcessingCap();
    bool isWindowVisible() const { return m_graphics.isWindowVisible && m_graphics.isWindowVisible(); }
    bool isPoolFrameReady(DrawPoolType type) const { return m_graphics.isPoolFrameReady && m_graphics.isPoolFrameReady(type); }
    bool canDraw(DrawPoolType type) const { return m_drawEvents && m_drawEvents->canDraw(type); }
    bool isGameOnline() const { return m_graphics.isGameOnline && m_graphics.isGameOnline(); }
    // Reads the window now and writes one file per name on the worker pool.
    void saveScreenshots(const std::vector<std::string>& fileNames);
    // The screenshots asked for before this interface frame was built wait
    // for the main loop to draw it.
    void markScreenshotsBuilt();

    GraphicalServices m_graphics;
    std::shared_ptr<ApplicationDrawEvents> m_drawEvents;

    std::atomic<bool> m_onInputEvent{ false };
    std::atomic<bool> m_lowLatency{ false };
    std::atomic<bool> m_optimize{ true };
    std::atomic<bool> m_forceEffectOptimization{ true };
    std::atomic<bool> m_drawEffectOnTop{ false };
    std::atomic<bool> m_drawTexts{ true };
    std::atomic<bool> m_loadingAsyncTexture{ false };
    std::atomic<float> m_creatureInformationScale{ 1.0f };
    std::atomic<float> m_animatedTextScale{ 1.0f };
    std::atomic<float> m_staticTextScale{ 1.0f };

    // Screenshots asked while the loops run: first waiting for an interface
    // frame built after the request, then for the main loop to draw it.
    std::mutex m_screenshotMutex;
    std::vector<std::string> m_requestedScreenshots;
    std::vector<std::string> m_builtScreenshots;

    FrameCounter m_processingFrames;
    FrameCounter m_graphicsFrames;

    // Cache collection, touched by the thread that polls.
    Timer m_thingTextureTimer;
    Timer m_textureTimer;
    Timer m_scriptTimer;
    uint8_t m_thingCategory{ ThingCategoryCount };
    size_t m_thingPosition{ 0 };
};

extern GraphicalApplication g_app;
