#include "resources/mouse/mouse.h"

#include "app/core/logger.h"
#include "app/platform/platformwindow.h"
#include "app/stdext/string.h"
#include "resources/kvml/kvmldocument.h"
#include "resources/mouse/resourceimagereader.h"
#include "resources/resourcemanager.h"

#include <algorithm>
#include <exception>

Mouse g_mouse;

Mouse::Mouse()
{
    installResourceImageReader();
}

void Mouse::loadCursors(const std::string& file)
{
    try {
        const KVMLDocumentPtr document = KVMLDocument::parse(g_resources.guessFilePath(file, "kvml"));
        const KVMLNodePtr cursors = document->at("Cursors");
        for (const KVMLNodePtr& cursor : cursors->children()) {
            const Point hotSpot = cursor->at("hot-spot")->value<Point>();
            const std::string image = cursor->at("image")->value<std::string>();
            addCursor(cursor->tag(), stdext::resolve_path(image, cursor->source()), hotSpot);
        }
        const auto it = m_namedCursors.find("default");
        if (it != m_namedCursors.end())
            g_window.setMouseCursor(it->second);
    } catch (const std::exception& e) {
        g_logger.error("Unable to load cursors file: {}", e.what());
    }
}

void Mouse::addCursor(const std::string& name, const std::string& file, const Point& hotSpot)
{
    const int id = g_window.loadMouseCursor(file, hotSpot);
    if (id < 0) {
        g_logger.error("Unable to load cursor {}", name);
        return;
    }
    m_namedCursors[name] = id;
}

bool Mouse::pushCursor(const std::string& name)
{
    const auto it = m_namedCursors.find(name);
    if (it == m_namedCursors.end())
        return false;
    g_window.setMouseCursor(it->second);
    m_cursorStack.push_back(it->second);
    return true;
}

void Mouse::popCursor(const std::string& name)
{
    if (m_cursorStack.empty())
        return;
    const auto known = name.empty() ? m_namedCursors.end() : m_namedCursors.find(name);
    if (known != m_namedCursors.end()) {
        const auto top = std::find(m_cursorStack.rbegin(), m_cursorStack.rend(), known->second);
        if (top == m_cursorStack.rend())
            return;
        m_cursorStack.erase(std::next(top).base());
    } else {
        m_cursorStack.pop_back();
    }

    if (!m_cursorStack.empty()) {
        g_window.setMouseCursor(m_cursorStack.back());
        return;
    }
    const int defaultId = getCursorId("default");
    if (defaultId >= 0)
        g_window.setMouseCursor(defaultId);
    else
        g_window.restoreMouseCursor();
}

bool Mouse::isPressed(Fw::MouseButton button) const
{
    return g_window.isMouseButtonPressed(button);
}

int Mouse::getCursorId(const std::string& name) const
{
    const auto it = m_namedCursors.find(name);
    return it != m_namedCursors.end() ? it->second : -1;
}
