#pragma once

#include "app/util/rect.h"

class DrawPool;

// Clips the calling thread's current pool to a rect until the scope ends,
// then puts its clip back. Without a current pool it does nothing.
class ClipScope
{
public:
    explicit ClipScope(const Rect& clip);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

    DrawPool* pool() const { return m_pool; }

private:
    DrawPool* m_pool;
    Rect m_previous;
};
