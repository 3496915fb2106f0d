#pragma once

#include "updater/window/layout.h"
#include "updater/window/paintframe.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace qen::updater {

// 336 DPI and more give 4, below 144 gives 1, else (dpi + 48) / 96.
int32_t scaleForDpi(int32_t dpi);

// The "Xft.dpi" value of an X resource text, rounded; 96 without a usable one.
int32_t xftDpi(std::string_view resources);

bool rectContains(const Rect& rect, int32_t x, int32_t y);

// The pointer and key handling of the progress window, apart from any
// window system: it turns presses, releases and keys into the pending
// request the updater takes. Window thread only, except the pending
// request, which is atomic.
class WindowInput
{
public:
    explicit WindowInput(std::atomic<int32_t>& pending) : m_pending(pending) {}

    void setLayout(WindowLayout layout) { m_layout = std::move(layout); }
    const WindowLayout& layout() const { return m_layout; }
    FrameInput frameInput(int32_t scale, int32_t frameCounter) const;

    // The banner drags the window; the close box on it stays clickable.
    bool isDragArea(int32_t x, int32_t y) const;
    // The enabled button under the point, 0 when none.
    int32_t buttonAt(int32_t x, int32_t y) const;
    // The hand cursor: over an enabled button or the close box.
    bool overClickable() const { return m_hoverId != 0 || m_hoverClose; }

    // Each returns true when the frame's look changed.
    bool pointerMove(int32_t x, int32_t y);
    bool pointerLeave();
    bool press(int32_t x, int32_t y);
    bool release(int32_t x, int32_t y);

    void enter();
    // Escape and the window system's close request both mean Cancel.
    void cancelIfEnabled();

private:
    void request(int32_t id) { m_pending.exchange(id); }

    std::atomic<int32_t>& m_pending;
    WindowLayout m_layout;
    int32_t m_hoverId{ 0 };
    int32_t m_pressedId{ 0 };
    bool m_hoverClose{ false };
    bool m_pressedClose{ false };
};

} // namespace qen::updater
