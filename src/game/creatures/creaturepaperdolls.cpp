// The paperdolls a creature wears.
#include "game/creatures/creature.h"

#include "app/core/eventdispatcher.h"
#include "game/creatures/paperdoll.h"
#include "script/luaobjectfield.h"

#include <algorithm>

void Creature::attachPaperdoll(const PaperdollPtr& paperdoll)
{
    if (!paperdoll)
        return;
    paperdoll->setDirection(static_cast<Kvc::Direction>(m_patternX));
    const auto after = std::upper_bound(m_paperdolls.begin(), m_paperdolls.end(), paperdoll->getPriority(),
                                        [](uint8_t priority, const PaperdollPtr& held) { return priority < held->getPriority(); });
    m_paperdolls.insert(after, paperdoll);
    const LuaObjectPtr self = asLuaObject();
    g_dispatcher.addEvent([self, paperdoll] { paperdoll->callLuaField("onAttach", self); });
}

bool Creature::detachPaperdollById(uint16_t id)
{
    const PaperdollPtr paperdoll = getPaperdollById(id);
    if (!paperdoll)
        return false;
    paperdoll->callLuaField("onDetach", asLuaObject());
    // The handler may have changed the list: take out this one, wherever it is now.
    if (const auto it = std::find(m_paperdolls.begin(), m_paperdolls.end(), paperdoll); it != m_paperdolls.end())
        m_paperdolls.erase(it);
    return true;
}

PaperdollPtr Creature::getPaperdollById(uint16_t id) const
{
    const auto it = std::find_if(m_paperdolls.begin(), m_paperdolls.end(), [id](const PaperdollPtr& held) { return held->getId() == id; });
    return it == m_paperdolls.end() ? nullptr : *it;
}

void Creature::clearPaperdolls()
{
    const std::vector<PaperdollPtr> detached = m_paperdolls;
    const LuaObjectPtr self = detached.empty() ? nullptr : asLuaObject();
    for (const PaperdollPtr& paperdoll : detached)
        paperdoll->callLuaField("onDetach", self);
    m_paperdolls.clear();
}

bool Creature::detachPaperdollsInSlot(uint8_t slot)
{
    std::vector<PaperdollPtr> detached;
    std::copy_if(m_paperdolls.begin(), m_paperdolls.end(), std::back_inserter(detached),
                 [slot](const PaperdollPtr& held) { return held->getPriority() == slot; });
    if (detached.empty())
        return false;
    const LuaObjectPtr self = asLuaObject();
    for (const PaperdollPtr& paperdoll : detached) {
        paperdoll->callLuaField("onDetach", self);
        if (const auto it = std::find(m_paperdolls.begin(), m_paperdolls.end(), paperdoll); it != m_paperdolls.end())
            m_paperdolls.erase(it);
    }
    return true;
}

void Creature::turnPaperdolls(Kvc::Direction patternDirection)
{
    for (const PaperdollPtr& paperdoll : m_paperdolls) {
        if (paperdoll->getThingType())
            paperdoll->setDirection(patternDirection);
    }
}
