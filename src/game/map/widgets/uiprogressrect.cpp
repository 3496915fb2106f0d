#include "game/map/widgets/uiprogressrect.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/scheduledevent.h"
#include "app/stdext/format.h"
#include "game/map/widgets/widgetthing.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "resources/kvml/kvmlnode.h"
#include "script/luaobjectfield.h"

#include <algorithm>
#include <cmath>

UIProgressRect::~UIProgressRect()
{
    cancelUpdate();
}

void UIProgressRect::cancelUpdate()
{
    if (m_updateEvent) {
        m_updateEvent->cancel();
        m_updateEvent = nullptr;
    }
}

bool UIProgressRect::storePercent(float percent)
{
    percent = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
    if (percent == m_percent)
        return false;
    m_percent = percent;
    repaint();
    return true;
}

void UIProgressRect::setPercent(float percent)
{
    storePercent(percent);
}

uint32_t UIProgressRect::elapsedNow() const
{
    const int64_t elapsed = g_clock.millis() - m_startMillis;
    return static_cast<uint32_t>(std::clamp<int64_t>(elapsed, 0, m_duration));
}

uint32_t UIProgressRect::getTimeElapsed() const
{
    return m_running ? elapsedNow() : std::min(m_elapsed, m_duration);
}

void UIProgressRect::stop()
{
    cancelUpdate();
    if (!m_running)
        return;
    m_running = false;
    m_elapsed = std::min(m_elapsed, m_duration);
}

void UIProgressRect::start()
{
    stop();
    if (m_duration > 0) {
        m_running = true;
        m_startMillis = g_clock.millis();
        m_elapsed = 0;
        storePercent(0);
        if (m_showTime)
            setText({});
        updateProgress();
        return;
    }
    storePercent(100);
    if (m_showTime)
        setText({});
    callLuaField("onProgressUpdate", m_percent, 0, 0);
    callLuaField("onProgressFinish");
}

void UIProgressRect::updateProgress()
{
    if (!m_running)
        return;
    m_elapsed = elapsedNow();
    // A duration set to 0 while running ends the countdown.
    storePercent(m_duration == 0 ? 100.0f : std::min(100.0f, static_cast<float>(m_elapsed) * 100.0f / static_cast<float>(m_duration)));
    const uint32_t remaining = m_duration - m_elapsed;
    updateTimeText(remaining);
    callLuaField("onProgressUpdate", m_percent, remaining, m_elapsed);
    // The handler may have stopped, restarted or destroyed the widget.
    if (!m_running || m_updateEvent || isDestroyed())
        return;
    if (m_elapsed < m_duration) {
        scheduleNextUpdate();
        return;
    }
    cancelUpdate();
    m_running = false;
    m_elapsed = std::min(m_duration, m_elapsed);
    callLuaField("onProgressFinish");
}

void UIProgressRect::scheduleNextUpdate()
{
    // The widget holds its event: a strong hold back would keep both for ever
    // once the dispatcher lets the event go.
    std::weak_ptr<UIProgressRect> weak = std::static_pointer_cast<UIProgressRect>(shared_from_this());
    m_updateEvent = g_dispatcher.scheduleEvent(
        [weak] {
            const auto self = weak.lock();
            if (!self)
                return;
            self->m_updateEvent = nullptr;
            // A destroyed widget counts no further.
            if (self->isDestroyed()) {
                self->m_running = false;
                return;
            }
            self->updateProgress();
        },
        UpdateInterval);
}

std::string UIProgressRect::formatTime(uint32_t ms)
{
    const float seconds = static_cast<float>(ms) / 1000.0f;
    if (seconds >= 10.0f)
        return stdext::format("{:.0f}s", seconds);
    if (seconds >= 1.0f)
        return stdext::format("{:.1f}s", seconds);
    return stdext::format("{:.2f}s", seconds);
}

void UIProgressRect::updateTimeText(uint32_t ms)
{
    if (!m_showTime)
        return;
    setText(ms == 0 ? std::string() : formatTime(ms));
}

void UIProgressRect::showTime(bool show)
{
    if (show == m_showTime)
        return;
    m_showTime = show;
    if (show && m_running)
        updateTimeText(m_duration - std::min(m_elapsed, m_duration));
    else if (!show)
        setText({});
}

void UIProgressRect::showProgress(bool show)
{
    if (show == m_showProgress)
        return;
    m_showProgress = show;
    repaint();
}

void UIProgressRect::setPercentReverse(bool reverse)
{
    if (reverse == m_percentReverse)
        return;
    m_percentReverse = reverse;
    repaint();
}

void UIProgressRect::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    if (m_showProgress) {
        const Rect rect = getPaddingRect();
        if (m_percentReverse)
            drawReverseWipe(rect);
        else
            drawWipe(rect);
    }
    drawImage(m_rect);
    widgetthing::drawOver(*this);
}

namespace {

struct Outline
{
    int L, T, R, B, mid, half, H, W;
    Point c;

    explicit Outline(const Rect& rect)
        : L(rect.left()), T(rect.top()), R(rect.right()), B(rect.bottom()), mid((L + R) / 2), half((R - L) / 2), H(B - T),
          W(R - L), c((L + R) / 2, (T + B) / 2)
    {
    }
};

int scaled(double value) { return static_cast<int>(value); }

} // namespace

// The part not yet passed; partial sectors step by whole percents.
void UIProgressRect::drawWipe(const Rect& rect) const
{
    const Outline o(rect);
    const float p = m_percent;
    const Color& color = m_backgroundColor;
    auto whole = [p](double start) { return std::max(0, static_cast<int>(p - start)); };
    if (p < 12.5f)
        g_drawPool.addFilledTriangle(o.c, Point(o.mid + scaled(std::max(0, static_cast<int>(p)) * (o.R - o.L - o.half) / 12.5), o.T),
                                     Point(o.R + 1, o.T), color);
    if (p < 37.5f)
        g_drawPool.addFilledTriangle(o.c, Point(o.R + 1, o.T + scaled(whole(12.5) * o.H / 25.0)), Point(o.R + 1, o.B + 1), color);
    if (p < 62.5f)
        g_drawPool.addFilledTriangle(o.c, Point(o.R + 1 - scaled(whole(37.5) * o.W / 25.0), o.B + 1), Point(o.L, o.B + 1), color);
    if (p < 87.5f)
        g_drawPool.addFilledTriangle(o.c, Point(o.L, o.B + 1 - scaled(whole(62.5) * o.H / 25.0)), Point(o.L, o.T), color);
    if (p < 100.0f)
        g_drawPool.addFilledTriangle(o.c, Point(o.L + scaled(whole(87.5) * o.half / 12.5), o.T), Point(o.mid, o.T), color);
}

// The passed part, sector by sector up to the one the percent is in.
void UIProgressRect::drawReverseWipe(const Rect& rect) const
{
    const Outline o(rect);
    const double p = m_percent;
    struct Sector
    {
        double start, end;
        Point from, to, partial;
    };
    const Sector sectors[] = {
        { 0.0, 12.5, { o.mid, o.T }, { o.R + 1, o.T }, { o.mid + scaled((o.R - o.L - o.half) * p / 12.5), o.T } },
        { 12.5, 37.5, { o.R + 1, o.T }, { o.R + 1, o.B + 1 }, { o.R + 1, o.T + scaled(o.H * (p - 12.5) / 25) } },
        { 37.5, 62.5, { o.R + 1, o.B + 1 }, { o.L, o.B + 1 }, { o.R + 1 - scaled(o.W * (p - 37.5) / 25), o.B + 1 } },
        { 62.5, 87.5, { o.L, o.B + 1 }, { o.L, o.T }, { o.L, o.B + 1 - scaled(o.H * (p - 62.5) / 25) } },
        { 87.5, 100.0, { o.L, o.T }, { o.mid, o.T }, { o.L + scaled(o.half * (p - 87.5) / 12.5), o.T } },
    };
    for (const Sector& sector : sectors) {
        if (p >= sector.end) {
            g_drawPool.addFilledTriangle(o.c, sector.from, sector.to, m_backgroundColor);
            continue;
        }
        if (p > sector.start)
            g_drawPool.addFilledTriangle(o.c, sector.from, sector.partial, m_backgroundColor);
        break;
    }
}

void UIProgressRect::onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const auto& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "percent")
            setPercent(node->value<float>());
        else if (tag == "duration")
            m_duration = static_cast<uint32_t>(node->value<int>());
        else if (tag == "show-time")
            showTime(node->value<bool>());
        else if (tag == "show-progress")
            showProgress(node->value<bool>());
        else if (tag == "percent-reverse")
            setPercentReverse(node->value<bool>());
    }
}
