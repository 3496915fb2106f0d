#include "game/map/minimap/clipscope.h"

#include "graphics/drawpool/drawpoolmanager.h"

ClipScope::ClipScope(const Rect& clip) : m_pool(g_drawPool.getCurrentPool())
{
    if (!m_pool)
        return;
    m_previous = m_pool->currentState().clipRect;
    m_pool->setClipRect(clip);
}

ClipScope::~ClipScope()
{
    if (m_pool)
        m_pool->setClipRect(m_previous);
}
