#include "game/map/view/mapview.h"

#include "graphics/drawpool/drawpoolmanager.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// The views that draw actions may reach. An action holds a view's key, not
// the view: a closure with a weak pointer is too large for std::function's
// own storage and would cost an allocation every frame.
struct EventViews
{
    std::mutex mutex;
    std::vector<std::pair<uint32_t, std::weak_ptr<MapView>>> views;
    uint32_t lastId{ 0 };
};

EventViews& eventViews()
{
    static EventViews views;
    return views;
}

} // namespace

std::shared_ptr<MapView> MapView::findByEventsId(uint32_t id)
{
    EventViews& registry = eventViews();
    std::lock_guard lock(registry.mutex);
    for (const auto& [key, view] : registry.views)
        if (key == id)
            return view.lock();
    return nullptr;
}

void MapView::forgetEventsId()
{
    if (m_eventsId == 0)
        return;
    EventViews& registry = eventViews();
    std::lock_guard lock(registry.mutex);
    std::erase_if(registry.views, [id = m_eventsId](const auto& entry) { return entry.first == id; });
    m_eventsId = 0;
}

void MapView::registerEvents()
{
    DrawPool* pool = g_drawPool.isValid() ? g_drawPool.getCurrentPool() : m_mapPool;
    if (!pool || !m_mapPool)
        return;
    if (m_eventsId == 0) {
        const auto view = self();
        if (!view)
            return;
        EventViews& registry = eventViews();
        std::lock_guard lock(registry.mutex);
        // 0 stays the mark of a view never registered.
        if (++registry.lastId == 0)
            ++registry.lastId;
        m_eventsId = registry.lastId;
        registry.views.emplace_back(m_eventsId, view);
    }

    // The frame's camera and source, drawn later on the main thread.
    const uint32_t slot = m_frameRequestCount++ % m_frameRequests.size();
    {
        std::lock_guard lock(m_shaderMutex);
        m_frameRequests[slot] = { m_placement.camera, m_placement.srcRect };
    }
    pool->addAction([id = m_eventsId, slot] {
        const auto view = findByEventsId(id);
        if (!view || !view->m_mapPool)
            return;
        FrameRequest request;
        {
            std::lock_guard lock(view->m_shaderMutex);
            request = view->m_frameRequests[slot];
        }
        view->captureShaderFrame(request.source, request.camera);
        view->m_mapPool->onBeforeDraw([id] {
            if (const auto drawn = findByEventsId(id))
                drawn->beginShaderDraw();
        });
        view->m_mapPool->onAfterDraw([id] {
            if (const auto drawn = findByEventsId(id))
                drawn->endShaderDraw();
        });
    });
}
