#pragma once

#include <cstdint>

// Where LuaObject field tables go when their object is done with them. The
// script host installs one while its state is open; without one a release
// does nothing (the state that held the table is gone).
class LuaFieldsReleaser
{
public:
    virtual ~LuaFieldsReleaser() = default;
    // Any thread; `stateId` is the state that made the reference.
    virtual void releaseFieldsTable(int ref, uint32_t stateId) = 0;

    static void install(LuaFieldsReleaser* releaser);
    static LuaFieldsReleaser* installed();
};
