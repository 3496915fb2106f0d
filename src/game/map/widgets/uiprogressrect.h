#pragma once

#include "ui/widget/uiwidget.h"

#include <cstdint>
#include <memory>

class ScheduledEvent;

// A clock-style wipe over the widget that can count down a duration by
// itself, with the remaining seconds as the widget text.
class UIProgressRect : public UIWidget
{
public:
    static constexpr int UpdateInterval = 100;

    ~UIProgressRect() override;

    // Clamped to 0..100; NaN reads as 0.
    void setPercent(float percent);
    float getPercent() const { return m_percent; }
    void setDuration(uint32_t ms) { m_duration = ms; }
    uint32_t getDuration() const { return m_duration; }
    void start();
    void stop();
    uint32_t getTimeElapsed() const;
    bool isRunning() const { return m_running; }
    void showTime(bool show);
    bool isShowingTime() const { return m_showTime; }
    void showProgress(bool show);
    bool isShowingProgress() const { return m_showProgress; }
    void setPercentReverse(bool reverse);
    bool isPercentReverse() const { return m_percentReverse; }

    static std::string formatTime(uint32_t ms);

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const KVMLNodePtr& styleNode) override;

private:
    void updateProgress();
    void scheduleNextUpdate();
    void updateTimeText(uint32_t ms);
    void cancelUpdate();
    // Stores the percent; true when it changed.
    bool storePercent(float percent);
    uint32_t elapsedNow() const;
    void drawWipe(const Rect& rect) const;
    void drawReverseWipe(const Rect& rect) const;

    float m_percent{ 0 };
    std::shared_ptr<ScheduledEvent> m_updateEvent;
    uint32_t m_duration{ 0 };
    uint32_t m_elapsed{ 0 };
    int64_t m_startMillis{ 0 };
    bool m_showTime{ true };
    bool m_showProgress{ true };
    bool m_running{ false };
    bool m_percentReverse{ false };
};
