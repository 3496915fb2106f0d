#pragma once

#include "app/const.h"
#include "app/util/point.h"

#include <boost/unordered/unordered_flat_map.hpp>

#include <deque>
#include <string>

// Names for the window's image cursors, the cursor set of a cursor file and
// the stack of cursors that the user interface pushes while the pointer is
// over a widget. Runs where the scripts run.
class Mouse
{
public:
    Mouse();

    void loadCursors(const std::string& file);
    void addCursor(const std::string& name, const std::string& file, const Point& hotSpot);
    // False for a name never added.
    bool pushCursor(const std::string& name);
    // An empty or unknown name pops the top.
    void popCursor(const std::string& name);
    bool isCursorChanged() const { return !m_cursorStack.empty(); }

    void setUseNativeCursor(bool use) { m_useNativeCursor = use; }
    bool isUsingNativeCursor() const { return m_useNativeCursor; }
    bool isPressed(Fw::MouseButton button) const;
    // -1 for a name never added.
    int getCursorId(const std::string& name) const;

    // At shut-down, before the window lets its cursors go.
    void clearCursors() { m_namedCursors.clear(); }

private:
    boost::unordered_flat_map<std::string, int> m_namedCursors;
    std::deque<int> m_cursorStack;
    bool m_useNativeCursor{ false };
};

extern Mouse g_mouse;
