#pragma once

#include "app/util/size.h"

#include <atomic>
#include <functional>
#include <string>

// The process-wide record of the GL context: started once the window and
// its context exist, it loads the extensions, reads the driver's limits,
// creates the painter and takes them down again.
class Graphics
{
public:
    // Steps that later layers fill in (fonts).
    struct Hooks
    {
        std::function<void()> afterInit;
        std::function<void()> beforeTerminate;
        std::function<void()> afterTerminate;
    };

    void init();
    void terminate();
    void resize(const Size& size);
    void finish();

    bool isReady() const { return m_ready.load(std::memory_order_acquire); }
    const std::string& getVendor() const { return m_vendor; }
    const std::string& getRenderer() const { return m_renderer; }
    const std::string& getVersion() const { return m_version; }
    int getMaxTextureSize() const { return m_maxTextureSize.load(std::memory_order_relaxed); }
    // A limit below the driver's; applied now and at the next init.
    void setMaxTextureSizeLimit(int limit);
    Size getViewportSize() const { return m_viewportSize.load(); }

    Hooks& hooks() { return m_hooks; }

private:
    std::atomic<bool> m_ready{ false };
    std::string m_vendor;
    std::string m_renderer;
    std::string m_version;
    std::atomic<int> m_maxTextureSize{ -1 };
    int m_driverMaxTextureSize{ -1 };
    int m_limit{ -1 };
    std::atomic<Size> m_viewportSize{ Size(-1, -1) };
    Hooks m_hooks;
};

extern Graphics g_graphics;
