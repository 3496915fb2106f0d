#pragma once

#include "app/core/luaobject.h"
#include "app/util/point.h"
#include "sound/declarations.h"

#include <deque>
#include <string>

// A numbered lane of sound: its own gain and switch, at most one current
// source, and a playlist that rotates while the channel plays.
class SoundChannel : public LuaObject
{
public:
    struct QueueEntry
    {
        std::string filename;
        float fadeTime;
        float gain;
        float pitch;
    };

    explicit SoundChannel(int id) : m_id(id) {}

    // Gain and pitch 0 stand for 1.0; the source plays at gain times the
    // channel's gain.
    SoundSourcePtr play(const std::string& filename, float fadeTime = 0, float gain = 0, float pitch = 0);
    void stop(float fadeTime = 0);
    void enqueue(const std::string& filename, float fadeTime = 0, float gain = 0, float pitch = 0);
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }

    void setGain(float gain);
    float getGain() const { return m_gain; }
    void setPitch(float pitch);
    float getPitch() const { return m_pitch; }
    void setPosition(const Point& pos);
    const Point& getPosition() const { return m_position; }

    void setEnabled(bool enable);
    bool isEnabled() const { return m_enabled; }
    int getId() const { return m_id; }

    // Drops an ended current source and starts the next entry of the queue.
    void update();
    // Empties the queue and stops every sound of the channel at once.
    void reset();

    const std::deque<QueueEntry>& getQueue() const { return m_queue; }
    const SoundSourcePtr& getCurrentSource() const { return m_currentSource; }

private:
    std::deque<QueueEntry> m_queue;
    SoundSourcePtr m_currentSource;
    bool m_enabled{ true };
    int m_id;
    float m_gain{ 1.0f };
    float m_pitch{ 1.0f };
    Point m_position;
};
