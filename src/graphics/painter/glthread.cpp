#include "graphics/painter/glthread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<std::thread::id> g_owner{};

}

void GlThread::bindCurrent()
{
    g_owner.store(std::this_thread::get_id(), std::memory_order_release);
}

void GlThread::unbind()
{
    g_owner.store(std::thread::id{}, std::memory_order_release);
}

bool GlThread::isCurrent()
{
    const std::thread::id owner = g_owner.load(std::memory_order_acquire);
    return owner == std::thread::id{} || owner == std::this_thread::get_id();
}

bool GlThread::isGlThread()
{
    const std::thread::id owner = g_owner.load(std::memory_order_acquire);
    return owner != std::thread::id{} && owner == std::this_thread::get_id();
}

void GlThread::fail(const char* function)
{
    std::fprintf(stderr, "GL call off the GL thread in %s\n", function);
    std::abort();
}
