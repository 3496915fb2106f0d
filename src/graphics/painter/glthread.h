#pragma once

// The thread that owns the GL context: the one that ran Graphics::init.
// GL-touching functions check it; the check is one atomic load, so it stays
// on in every build.
class GlThread
{
public:
    static void bindCurrent();
    static void unbind();
    // True before graphics has started, so set-up code may run anywhere.
    static bool isCurrent();
    // Strictly the GL thread: false before graphics has started.
    static bool isGlThread();
    [[noreturn]] static void fail(const char* function);
};

#define QEN_ASSERT_GL_THREAD()                                                                                        \
    do {                                                                                                              \
        if (!GlThread::isCurrent())                                                                                   \
            GlThread::fail(__func__);                                                                                 \
    } while (false)
