#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/platform/cursorimage.h"
#include "app/platform/x11/x11window.h"
#include "app/stdext/thread.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

unsigned int cursorShapeOf(const std::string& name)
{
    static const std::unordered_map<std::string, unsigned int> shapes = {
        { "sizewe", XC_sb_h_double_arrow },    { "horizontal", XC_sb_h_double_arrow },
        { "sizens", XC_sb_v_double_arrow },    { "vertical", XC_sb_v_double_arrow },
        { "diagonal1", XC_bottom_right_corner }, { "sizenwse", XC_bottom_right_corner },
        { "diagonal2", XC_bottom_left_corner }, { "sizenesw", XC_bottom_left_corner },
        { "move", XC_fleur },                  { "sizeall", XC_fleur },
        { "text", XC_xterm },                  { "ibeam", XC_xterm },
        { "textselect", XC_xterm },            { "hand", XC_hand2 },
        { "pointer", XC_hand2 },               { "link", XC_hand2 },
        { "linkselect", XC_hand2 },            { "cross", XC_crosshair },
        { "precision", XC_crosshair },         { "precisionselect", XC_crosshair },
        { "wait", XC_watch },                  { "hourglass", XC_watch },
        { "no", XC_X_cursor },                 { "forbidden", XC_X_cursor },
        { "unavailable", XC_X_cursor },        { "help", XC_question_arrow },
        { "appstarting", XC_watch },           { "uparrow", XC_sb_up_arrow },
    };
    const auto it = shapes.find(name);
    return it != shapes.end() ? it->second : XC_left_ptr;
}

}

unsigned long X11Window::createCursorFrame(const CursorImage& cursor, const CursorImage::Frame& frame)
{
    XcursorImage* cursorImage = XcursorImageCreate(cursor.size.width, cursor.size.height);
    if (!cursorImage)
        return 0;
    cursorImage->xhot = static_cast<XcursorDim>(cursor.hotSpot.x);
    cursorImage->yhot = static_cast<XcursorDim>(cursor.hotSpot.y);
    std::copy(frame.argb.begin(), frame.argb.end(), cursorImage->pixels);
    const Cursor handle = XcursorImageLoadCursor(m_display, cursorImage);
    XcursorImageDestroy(cursorImage);
    return handle;
}

int X11Window::createCursorEntry(int id, const CursorImage& cursor)
{
    CursorEntry entry;
    for (const CursorImage::Frame& frame : cursor.frames) {
        entry.frames.push_back(createCursorFrame(cursor, frame));
        entry.delays.push_back(frame.delay);
    }
    if (std::find(entry.frames.begin(), entry.frames.end(), 0ul) != entry.frames.end()) {
        g_logger.error("Failed to create colored cursor");
        for (unsigned long frame : entry.frames)
            if (frame)
                XFreeCursor(m_display, frame);
        return -1;
    }
    std::lock_guard lock(m_cursorsMutex);
    if (id < 0) {
        m_cursors.push_back(std::move(entry));
        return static_cast<int>(m_cursors.size()) - 1;
    }
    if (id < static_cast<int>(m_cursors.size()))
        m_cursors[static_cast<size_t>(id)] = std::move(entry);
    return id;
}

int X11Window::internalLoadMouseCursor(const PixelImagePtr& image, const Point& hotSpot)
{
    if (!image || !m_display)
        return -1;
    std::optional<CursorImage> cursor = CursorImage::fromPixels(*image, hotSpot);
    if (!cursor) {
        g_logger.error("Failed to create colored cursor");
        return -1;
    }
    if (static_cast<int>(stdext::get_thread_id()) == m_mainThreadId.load())
        return createCursorEntry(-1, *cursor);
    // Elsewhere the id is taken now and the handles are made on the main
    // thread; a cursor set from here afterwards is queued behind them.
    int id = 0;
    {
        std::lock_guard lock(m_cursorsMutex);
        id = static_cast<int>(m_cursors.size());
        m_cursors.emplace_back();
    }
    g_mainDispatcher.addEvent([this, id, cursor = std::move(*cursor)] { createCursorEntry(id, cursor); });
    return id;
}

void X11Window::setMouseCursor(int cursorId)
{
    g_mainDispatcher.addEvent([this, cursorId] {
        {
            std::lock_guard lock(m_cursorsMutex);
            if (cursorId < 0 || cursorId >= static_cast<int>(m_cursors.size()) ||
                m_cursors[static_cast<size_t>(cursorId)].frames.empty())
                return;
            m_animatedCursorIndex = cursorId;
            m_animationFrame = 0;
            const CursorEntry& entry = m_cursors[static_cast<size_t>(cursorId)];
            m_cursor = entry.frames.front();
            if (entry.frames.size() > 1)
                m_cursorAnimationTimer.restart();
        }
        m_cursorDisplayCount.fetch_add(1);
        applyCursor();
    });
}

void X11Window::restoreMouseCursor()
{
    g_mainDispatcher.addEvent([this] {
        if (!m_cursor)
            return;
        m_cursor = 0;
        // A system arrow does not give way to an image cursor's next frame.
        m_animatedCursorIndex = -1;
        m_cursorDisplayCount.fetch_add(1);
        applyCursor();
    });
}

void X11Window::setSystemCursor(const std::string& name)
{
    g_mainDispatcher.addEvent([this, name] {
        const unsigned long cursor = systemCursor(name);
        if (!cursor)
            return;
        m_cursor = cursor;
        m_animatedCursorIndex = -1;
        m_cursorDisplayCount.fetch_add(1);
        applyCursor();
    });
}

unsigned long X11Window::systemCursor(const std::string& name)
{
    if (!m_display)
        return 0;
    const unsigned int shape = cursorShapeOf(name);
    const std::string key = std::to_string(shape);
    auto it = m_systemCursors.find(key);
    if (it == m_systemCursors.end())
        it = m_systemCursors.emplace(key, XCreateFontCursor(m_display, shape)).first;
    return it->second;
}

void X11Window::showMouse()
{
    m_cursorDisplayCount.fetch_add(1);
    g_mainDispatcher.addEvent([this] { applyCursor(); });
}

void X11Window::hideMouse()
{
    m_cursorDisplayCount.fetch_sub(1);
    g_mainDispatcher.addEvent([this] { applyCursor(); });
}

void X11Window::applyCursor()
{
    if (!m_window)
        return;
    if (!m_defaultCursor)
        m_defaultCursor = XCreateFontCursor(m_display, XC_left_ptr);
    unsigned long cursor = m_cursor ? m_cursor : m_defaultCursor;
    if (m_cursorDisplayCount.load() < 0) {
        if (!m_blankCursor) {
            const char empty = 0;
            const Pixmap pixmap = XCreateBitmapFromData(m_display, m_window, &empty, 1, 1);
            XColor black{};
            m_blankCursor = XCreatePixmapCursor(m_display, pixmap, pixmap, &black, &black, 0, 0);
            XFreePixmap(m_display, pixmap);
        }
        cursor = m_blankCursor;
    }
    XDefineCursor(m_display, m_window, cursor);
    XFlush(m_display);
}

void X11Window::advanceCursorAnimation()
{
    std::lock_guard lock(m_cursorsMutex);
    if (m_animatedCursorIndex < 0 || m_animatedCursorIndex >= static_cast<int>(m_cursors.size()))
        return;
    const CursorEntry& entry = m_cursors[static_cast<size_t>(m_animatedCursorIndex)];
    if (entry.frames.size() <= 1)
        return;
    if (m_cursorAnimationTimer.ticksElapsed() < entry.delays[static_cast<size_t>(m_animationFrame)])
        return;
    m_cursorAnimationTimer.restart();
    m_animationFrame = (m_animationFrame + 1) % static_cast<int>(entry.frames.size());
    m_cursor = entry.frames[static_cast<size_t>(m_animationFrame)];
    applyCursor();
}

void X11Window::releaseCursors()
{
    if (!m_display)
        return;
    if (m_window)
        XUndefineCursor(m_display, m_window);
    m_cursor = 0;
    m_animatedCursorIndex = -1;
    {
        std::lock_guard lock(m_cursorsMutex);
        for (const CursorEntry& entry : m_cursors)
            for (unsigned long frame : entry.frames)
                XFreeCursor(m_display, frame);
        m_cursors.clear();
    }
    for (const auto& [name, cursor] : m_systemCursors)
        XFreeCursor(m_display, cursor);
    m_systemCursors.clear();
    for (unsigned long* cursor : { &m_defaultCursor, &m_blankCursor }) {
        if (*cursor)
            XFreeCursor(m_display, *cursor);
        *cursor = 0;
    }
}
