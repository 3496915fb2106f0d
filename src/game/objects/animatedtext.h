#pragma once

#include "app/core/timer.h"
#include "app/util/color.h"
#include "app/util/point.h"
#include "app/util/rect.h"
#include "game/base/position.h"
#include "graphics/text/cachedtext.h"
#include "script/luaobject.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class AnimatedText;
using AnimatedTextPtr = std::shared_ptr<AnimatedText>;

// A number or short word the server places at a map position: it rises from
// there, fades over the last sixth of its life and then leaves the map.
class AnimatedText : public LuaObject
{
public:
    AnimatedText();
    ~AnimatedText() override;

    static AnimatedTextPtr create() { return std::make_shared<AnimatedText>(); }

    void setText(std::string_view text) { m_cachedText.setText(text); }
    std::string getText() const { return m_cachedText.getText(); }
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }
    void setFont(const BitmapFontPtr& font) { m_cachedText.setFont(font); }
    const CachedText& getCachedText() const { return m_cachedText; }
    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& position) { m_position = position; }
    const Timer& getTimer() const { return m_timer; }

    // Restarts the age and schedules the removal from the map.
    void onAppear();
    // Takes other in when both are numbers of one colour and font and this
    // text is young enough; true when it did.
    bool merge(const AnimatedTextPtr& other);

    // Where the text stands now; nothing when it is not wholly inside visible.
    std::optional<Rect> textRect(const Point& dest, const Rect& visible) const;
    // The colour with the fade of its last sixth.
    Color currentColor() const;
    void drawText(const Point& dest, const Rect& visible);

private:
    Color m_color{ Color::white };
    Timer m_timer;
    CachedText m_cachedText;
    Point m_offset;
    Position m_position;
};
