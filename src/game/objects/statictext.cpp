#include "game/objects/statictext.h"

#include "app/core/clock.h"
#include "app/core/eventdispatcher.h"
#include "app/core/graphicalapplication.h"
#include "app/core/logger.h"
#include "app/core/scheduledevent.h"
#include "game/base/gameconfig.h"
#include "game/session/mapservices.h"
#include "graphics/text/fontmanager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int WrapWidth = 275;

const Color SpeechColor(239, 239, 0);
const Color NpcColor(95, 247, 247);
const Color MonsterColor(254, 101, 0);

} // namespace

StaticText::StaticText()
{
    m_cachedText.setFont(g_gameConfig.getStaticTextFont());
    m_cachedText.setAlign(Fw::AlignCenter);
}

StaticText::~StaticText()
{
    if (m_updateEvent)
        m_updateEvent->cancel();
}

bool StaticText::addMessage(std::string_view nameText, Kvc::MessageMode mode, std::string_view lineText)
{
    const std::string name(nameText);
    const std::string text(lineText);
    using Kvc::MessageMode;
    if (m_messages.empty()) {
        m_name = name;
        m_mode = mode;
    } else if (m_name != name || m_mode != mode) {
        return false;
    } else if (m_messages.size() >= MaxLines) {
        m_messages.pop_front();
        if (m_updateEvent) {
            m_updateEvent->cancel();
            m_updateEvent = nullptr;
        }
    }

    int64_t duration = std::max<int64_t>(int64_t{ g_gameConfig.getStaticDurationPerCharacter() } * static_cast<int64_t>(text.size()),
                                         g_gameConfig.getMinStaticTextDuration());
    if (mode == MessageMode::Yell || mode == MessageMode::BarkLoud || mode == MessageMode::MonsterYell)
        duration *= 2;
    if (g_app.mustOptimize())
        duration /= 2;
    m_messages.emplace_back(text, g_clock.millis() + duration);
    compose();
    if (!m_updateEvent)
        scheduleUpdate();
    return true;
}

void StaticText::setFont(std::string_view name)
{
    m_cachedText.setFont(g_fonts.getFont(name));
}

void StaticText::compose()
{
    using Kvc::MessageMode;
    // Composed in a buffer the thread keeps: texts are recomposed as their
    // lines come and go, and the cached text copies into storage it keeps.
    thread_local std::string text;
    text.clear();
    switch (m_mode) {
        case MessageMode::Say:
            text.append(m_name).append(" says:\n");
            m_color = SpeechColor;
            break;
        case MessageMode::Whisper:
            text.append(m_name).append(" whispers:\n");
            m_color = SpeechColor;
            break;
        case MessageMode::Yell:
            text.append(m_name).append(" yells:\n");
            m_color = SpeechColor;
            break;
        case MessageMode::NpcFrom:
        case MessageMode::NpcFromStartBlock:
            text.append(m_name).append(" says:\n");
            m_color = NpcColor;
            break;
        case MessageMode::Spell:
        case MessageMode::BarkLow:
        case MessageMode::BarkLoud:
        case MessageMode::MonsterYell:
        case MessageMode::MonsterSay:
            m_color = MonsterColor;
            break;
        default:
            g_logger.warning("Unknown speak type: {}", static_cast<int>(m_mode));
            break;
    }
    for (size_t i = 0; i < m_messages.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += m_messages[i].first;
    }
    m_cachedText.setText(text);
    m_cachedText.wrapText(WrapWidth);
}

void StaticText::scheduleUpdate()
{
    const auto delay = static_cast<int32_t>(m_messages.front().second - g_clock.millis());
    // The pointer, not a reference: a strong one would keep a text whose
    // event never runs alive for ever, and a weak one does not fit the
    // callback's own storage. The destructor cancels the event.
    StaticText* self = this;
    m_updateEvent = g_dispatcher.scheduleEvent(
        [self] {
            self->m_updateEvent = nullptr;
            self->update();
        },
        std::max(0, delay));
}

void StaticText::update()
{
    if (m_messages.empty())
        return;
    m_messages.pop_front();
    if (!m_messages.empty()) {
        compose();
        scheduleUpdate();
        return;
    }
    const StaticTextPtr self = std::static_pointer_cast<StaticText>(asLuaObject());
    g_textDispatcher.addEvent([self] { mapServices().eraseStaticText(self); });
}

Rect StaticText::textRect(const Point& dest, const Rect& visible) const
{
    const float scale = g_app.getStaticTextScale();
    const Size& size = m_cachedText.getTextSize();
    const int w = std::max(0, size.width);
    const int h = std::max(0, size.height);
    Rect rect(dest.x - w / 2 + static_cast<int>(20 / scale), dest.y - h + static_cast<int>(5 / scale), w, h);
    if (scale == 1.0f && (w != 0 || h != 0) && !visible.isNull()) {
        if (rect.right() > visible.right())
            rect.translate(Point(visible.right() - rect.right(), 0));
        if (rect.bottom() > visible.bottom())
            rect.translate(Point(0, visible.bottom() - rect.bottom()));
        if (rect.left() < visible.left())
            rect.translate(Point(visible.left() - rect.left(), 0));
        if (rect.top() < visible.top())
            rect.translate(Point(0, visible.top() - rect.top()));
    }
    return rect;
}

void StaticText::drawText(const Point& dest, const Rect& visible)
{
    m_cachedText.draw(textRect(dest, visible), m_color);
}
