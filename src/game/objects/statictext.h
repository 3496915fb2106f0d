#pragma once

#include "app/util/color.h"
#include "app/util/rect.h"
#include "game/records/messagemode.h"
#include "game/base/position.h"
#include "graphics/text/cachedtext.h"
#include "script/luaobject.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class ScheduledEvent;
class StaticText;
using StaticTextPtr = std::shared_ptr<StaticText>;

// A text standing over a map position: a speech bubble collecting the lines
// of one speaker in one mode, each expiring on its own, or a plain label.
class StaticText : public LuaObject
{
public:
    static constexpr size_t MaxLines = 11;

    StaticText();
    ~StaticText() override;

    static StaticTextPtr create() { return std::make_shared<StaticText>(); }

    // False when the text belongs to another speaker or mode.
    bool addMessage(std::string_view name, Kvc::MessageMode mode, std::string_view text);
    void setText(std::string_view text) { m_cachedText.setText(text); }
    void setFont(std::string_view name);
    void setColor(const Color& color) { m_color = color; }
    Color getColor() const { return m_color; }

    // Draws the visible text above dest, kept inside visible at scale 1.
    void drawText(const Point& dest, const Rect& visible);
    // Where drawText puts the text.
    Rect textRect(const Point& dest, const Rect& visible) const;

    const std::string& getName() const { return m_name; }
    Kvc::MessageMode getMode() const { return m_mode; }
    std::string getFirstMessage() const { return m_messages.empty() ? std::string() : m_messages.front().first; }
    size_t getMessageCount() const { return m_messages.size(); }
    bool isEmpty() const { return m_cachedText.getText().empty(); }
    const std::string& getText() const { return m_cachedText.getText(); }
    const CachedText& getCachedText() const { return m_cachedText; }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& position) { m_position = position; }

private:
    void compose();
    void scheduleUpdate();
    void update();

    std::deque<std::pair<std::string, int64_t>> m_messages;
    std::string m_name;
    Kvc::MessageMode m_mode{ Kvc::MessageMode::None };
    Color m_color{ Color::white };
    CachedText m_cachedText;
    std::shared_ptr<ScheduledEvent> m_updateEvent;
    Position m_position;
};
