#include "updater/window/windowinput.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace qen::updater {

int32_t scaleForDpi(int32_t dpi)
{
    if (dpi >= 336)
        return 4;
    if (dpi < 144)
        return 1;
    return (dpi + 48) / 96;
}

int32_t xftDpi(std::string_view resources)
{
    constexpr std::string_view Name = "Xft.dpi:";
    size_t start = 0;
    while (start < resources.size()) {
        size_t end = resources.find('\n', start);
        if (end == std::string_view::npos)
            end = resources.size();
        const std::string_view line = resources.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(Name))
            continue;
        const std::string value(line.substr(Name.size()));
        char* rest = nullptr;
        const double dpi = std::strtod(value.c_str(), &rest);
        // Later entries replace earlier ones in a resource database, but the
        // server's text holds each name once.
        if (rest == value.c_str() || !std::isfinite(dpi) || dpi < 1 || dpi > 10000)
            return 96;
        return static_cast<int32_t>(std::lround(dpi));
    }
    return 96;
}

bool rectContains(const Rect& rect, int32_t x, int32_t y)
{
    return rect.left <= x && x < rect.left + rect.width && rect.top <= y && y < rect.top + rect.height;
}

FrameInput WindowInput::frameInput(int32_t scale, int32_t frameCounter) const
{
    FrameInput input;
    input.scale = scale;
    input.frameCounter = frameCounter;
    input.hoverId = m_hoverId;
    input.pressedId = m_pressedId;
    input.hoverClose = m_hoverClose;
    input.pressedClose = m_pressedClose;
    return input;
}

bool WindowInput::isDragArea(int32_t x, int32_t y) const
{
    return rectContains(m_layout.header, x, y) && !rectContains(m_layout.closeBox, x, y);
}

int32_t WindowInput::buttonAt(int32_t x, int32_t y) const
{
    int32_t id = 0;
    for (const LayoutButton& button : m_layout.buttons) {
        if (button.enabled && rectContains({ button.left, button.top, button.width, button.height }, x, y))
            id = static_cast<int32_t>(button.id);
    }
    return id;
}

bool WindowInput::pointerMove(int32_t x, int32_t y)
{
    const bool close = rectContains(m_layout.closeBox, x, y);
    const int32_t id = buttonAt(x, y);
    if (close == m_hoverClose && id == m_hoverId)
        return false;
    m_hoverClose = close;
    m_hoverId = id;
    return true;
}

bool WindowInput::pointerLeave()
{
    if (m_hoverId == 0 && !m_hoverClose)
        return false;
    m_hoverId = 0;
    m_hoverClose = false;
    return true;
}

bool WindowInput::press(int32_t x, int32_t y)
{
    const bool close = rectContains(m_layout.closeBox, x, y);
    const int32_t id = buttonAt(x, y);
    if (!close && id == 0)
        return false;
    m_pressedClose = close;
    m_pressedId = id;
    return true;
}

bool WindowInput::release(int32_t x, int32_t y)
{
    const int32_t id = buttonAt(x, y);
    if (id != 0 && id == m_pressedId)
        request(id);
    else if (m_pressedClose && rectContains(m_layout.closeBox, x, y))
        cancelIfEnabled();
    const bool changed = m_pressedId != 0 || m_pressedClose;
    m_pressedId = 0;
    m_pressedClose = false;
    return changed;
}

void WindowInput::enter()
{
    for (const LayoutButton& button : m_layout.buttons) {
        if (button.primary && button.enabled) {
            if (button.id != 0)
                request(static_cast<int32_t>(button.id));
            return;
        }
    }
}

void WindowInput::cancelIfEnabled()
{
    for (const LayoutButton& button : m_layout.buttons) {
        if (button.id == static_cast<uint32_t>(UiRequest::Cancel) && button.enabled) {
            request(static_cast<int32_t>(button.id));
            return;
        }
    }
}

} // namespace qen::updater
