#include "script/scriptthread.h"

#include "app/stdext/thread.h"

ScriptThread g_scriptThread;

bool ScriptThread::isOtherThread() const
{
    return isRecorded() && id() != stdext::get_thread_id();
}
