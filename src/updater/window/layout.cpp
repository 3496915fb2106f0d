#include "updater/window/layout.h"

#include "updater/updatertexts.h"
#include "updater/window/text.h"
#include "updater/window/updaterassets.h"

#include <algorithm>
#include <cmath>

namespace qen::updater {

namespace {

constexpr uint32_t Play = static_cast<uint32_t>(UiRequest::Play);
constexpr uint32_t Cancel = static_cast<uint32_t>(UiRequest::Cancel);
constexpr uint32_t Retry = static_cast<uint32_t>(UiRequest::Retry);
constexpr uint32_t OpenSite = static_cast<uint32_t>(UiRequest::OpenSite);

Rect scaled(int32_t left, int32_t top, int32_t width, int32_t height, int32_t a)
{
    return { left * a, top * a, width * a, height * a };
}

} // namespace

bool ProgressState::isAnimated() const
{
    return phase == 0 || phase == 2 || (phase == 1 && total == 0);
}

int32_t clampScale(int64_t scale)
{
    return scale < 1 ? 1 : (scale > 4 ? 4 : static_cast<int32_t>(scale));
}

std::vector<ButtonSpec> phaseButtons(uint32_t phase)
{
    switch (phase) {
    case 0:
    case 1: return { { Cancel, "updater.cancel", false, true }, { Play, "updater.play", true, false } };
    case 2: return { { Cancel, "updater.cancel", false, false }, { Play, "updater.play", true, false } };
    case 3: return { { Cancel, "updater.cancel", false, true }, { Play, "updater.play", true, true } };
    case 4:
        return { { Cancel, "updater.cancel", false, true },
                 { OpenSite, "updater.open_site", false, true },
                 { Retry, "updater.retry", true, true } };
    case 5: return { { Cancel, "updater.cancel", false, true }, { OpenSite, "updater.open_site", true, true } };
    default: return {};
    }
}

WindowLayout layoutWindow(const ProgressState& state, uint32_t scale)
{
    const int32_t a = clampScale(scale);
    WindowLayout layout;
    layout.scale = a;
    layout.width = 504 * a;
    layout.height = 324 * a;
    layout.card = scaled(12, 12, 480, 300, a);
    layout.header = scaled(12, 12, 480, 120, a);
    layout.closeBox = scaled(460, 20, 24, 24, a);
    layout.statusRect = scaled(36, 146, 432, 28, a);
    layout.detailRect = scaled(36, 176, 432, 20, a);
    layout.barRect = scaled(37, 208, 430, 10, a);
    layout.statsRect = scaled(36, 224, 300, 20, a);
    layout.percentRect = scaled(368, 224, 100, 20, a);

    const UpdaterAssets& assets = updaterAssets(a);
    const std::vector<ButtonSpec> specs = phaseButtons(state.phase);
    layout.buttons.resize(specs.size());
    int32_t right = 468 * a;
    for (size_t n = specs.size(); n-- > 0;) {
        const ButtonSpec& row = specs[n];
        LayoutButton& button = layout.buttons[n];
        button.id = row.id;
        button.primary = row.primary;
        button.enabled = row.enabled;
        button.label = lookupText(state.language, row.key);
        int32_t width = 96 * a;
        if (assets.ready) {
            const float measured = measureText(assets.bold, 15.0f * static_cast<float>(a), decodeUtf8(button.label));
            width = std::max(width, static_cast<int32_t>(std::ceil(measured)) + 40 * a);
        }
        button.width = width;
        button.height = 36 * a;
        button.left = right - width;
        button.top = 260 * a;
        right = button.left - 12 * a;
    }
    return layout;
}

} // namespace qen::updater
