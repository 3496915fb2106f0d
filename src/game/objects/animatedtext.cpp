#include "game/objects/animatedtext.h"

#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "game/session/game.h"
#include "game/base/gameconfig.h"
#include "game/session/mapservices.h"
#include "net/gamefeature.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A text of digits with at most a leading minus, as a 32-bit number; an
// empty text is 0.
std::optional<int32_t> numberOf(const std::string& text)
{
    if (text.empty())
        return 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c < '0' || c > '9') && (c != '-' || i != 0))
            return std::nullopt;
    }
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

int duration()
{
    return g_gameConfig.getAnimatedTextDuration();
}

} // namespace

AnimatedText::AnimatedText()
{
    m_cachedText.setFont(g_gameConfig.getAnimatedTextFont());
    m_cachedText.setAlign(Fw::AlignLeft);
}

AnimatedText::~AnimatedText() = default;

void AnimatedText::onAppear()
{
    m_timer.restart();
    int delay = duration();
    if (g_app.mustOptimize())
        delay /= 2;
    const auto self = std::static_pointer_cast<AnimatedText>(asLuaObject());
    g_textDispatcher.scheduleEvent([self] { mapServices().eraseAnimatedText(self); }, delay);
}

bool AnimatedText::merge(const AnimatedTextPtr& other)
{
    if (!other || other->m_color.rgba() != m_color.rgba() || other->m_cachedText.getFont() != m_cachedText.getFont())
        return false;
    if (static_cast<double>(m_timer.ticksElapsed()) > duration() / 2.5)
        return false;
    const std::optional<int32_t> mine = numberOf(m_cachedText.getText());
    const std::optional<int32_t> theirs = numberOf(other->m_cachedText.getText());
    if (!mine || !theirs)
        return false;
    // A sum beyond 32 bits would wrap: such texts stay apart.
    const int64_t sum = int64_t{ *mine } + *theirs;
    if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
        return false;
    m_cachedText.setText(std::to_string(sum));
    return true;
}

std::optional<Rect> AnimatedText::textRect(const Point& dest, const Rect& visible) const
{
    const float s = g_app.getAnimatedTextScale();
    const int d = duration();
    const auto D = static_cast<float>(d);
    const auto e = static_cast<float>(m_timer.ticksElapsed());
    const Size& size = m_cachedText.getTextSize();
    const int w = std::max(0, size.width);
    const int h = std::max(0, size.height);

    auto x = static_cast<int>(24 / s - w * 0.5f + dest.x);
    if (g_game.getFeature(Kvc::GameDiagonalAnimatedText) && d > 0)
        x = static_cast<int>(x - (8 * s * e * e / static_cast<float>(d * d) + 4 * s * e / D));
    x += m_offset.x;
    const float rise = d > 0 ? -48 * s * e / D : 0.0f;
    int y = static_cast<int>(rise + 8 / s + dest.y) + m_offset.y;

    if (x < visible.left() || y < visible.top() || x + w - 1 > visible.right() || y + h - 1 > visible.bottom())
        return std::nullopt;
    if (s != 1.0f) {
        x = static_cast<int>(x - (1 - 1 / s) * x);
        y = static_cast<int>(y - (1 - 1 / s) * y);
    }
    return Rect(x, y, w, h);
}

Color AnimatedText::currentColor() const
{
    Color color = m_color;
    const double d = duration();
    const double e = static_cast<double>(m_timer.ticksElapsed());
    const double fadeStart = d / 1.2;
    if (e > fadeStart && d > fadeStart)
        color.setAlpha(static_cast<float>(std::max(0.0, 1 - (e - fadeStart) / (d - fadeStart))));
    return color;
}

void AnimatedText::drawText(const Point& dest, const Rect& visible)
{
    if (const std::optional<Rect> rect = textRect(dest, visible))
        m_cachedText.draw(*rect, currentColor());
}
