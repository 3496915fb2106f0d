#include "game/map/core/map.h"

#include "app/core/graphicalapplication.h"
#include "game/objects/animatedtext.h"
#include "game/base/gameconfig.h"
#include "game/objects/statictext.h"

#include <algorithm>

namespace {

constexpr int StackStep = 12;

template<typename List, typename Text>
bool eraseFirst(List& list, const Text& text)
{
    const auto it = std::find(list.begin(), list.end(), text);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

void Map::addAnimatedText(const std::shared_ptr<AnimatedText>& text, const Position& position)
{
    if (!text || !g_app.isDrawingTexts())
        return;
    postTextTask([text, position](Map& map) {
        std::shared_ptr<AnimatedText> earlier;
        for (const auto& shown : map.m_animatedTexts) {
            if (shown->getPosition() != position)
                continue;
            earlier = shown;
            if (shown->merge(text))
                return;
        }
        if (earlier) {
            // Below the earlier text while that one is still young.
            const int64_t elapsed = earlier->getTimer().ticksElapsed();
            const int duration = g_gameConfig.getAnimatedTextDuration();
            Point offset = earlier->getOffset();
            if (elapsed < duration * 0.25)
                offset.y += static_cast<int>(StackStep - elapsed * 48.0 / duration);
            offset.y = std::min(offset.y, StackStep);
            text->setOffset(offset);
        }
        text->setPosition(position);
        map.m_animatedTexts.push_back(text);
        text->onAppear();
    });
}

void Map::addStaticText(const std::shared_ptr<StaticText>& text, const Position& position)
{
    if (!text || !g_app.isDrawingTexts())
        return;
    postTextTask([text, position](Map& map) {
        for (const auto& shown : map.m_staticTexts) {
            if (shown->getPosition() == position && shown->addMessage(text->getName(), text->getMode(), text->getFirstMessage()))
                return;
        }
        text->setPosition(position);
        map.m_staticTexts.push_back(text);
    });
}

bool Map::eraseAnimatedText(const std::shared_ptr<AnimatedText>& text)
{
    return eraseFirst(m_animatedTexts, text);
}

bool Map::eraseStaticText(const std::shared_ptr<StaticText>& text)
{
    return eraseFirst(m_staticTexts, text);
}

void Map::cleanTexts()
{
    m_animatedTexts.clear();
    m_staticTexts.clear();
}
