#pragma once

namespace stdext {

// One T per thread, made on the thread's first get() and destroyed at its
// exit. After the first call get() is a plain read of thread data, without
// the guard of a thread_local object's construction; once the thread's T is
// being destroyed it returns null, also to destructors of other thread data
// that run after it.
template<class T>
class ThreadLocal
{
public:
    static T* get() { return t_value ? t_value : make(); }
    // The thread's T if it was made and is not gone; makes none.
    static T* find() { return t_value; }

private:
    struct Holder
    {
        // Runs before the value's own destructor.
        ~Holder()
        {
            t_gone = true;
            t_value = nullptr;
        }
        T value;
    };

    [[gnu::noinline]] static T* make()
    {
        if (t_gone)
            return nullptr;
        thread_local Holder holder;
        t_value = &holder.value;
        return t_value;
    }

    static inline constinit thread_local T* t_value = nullptr;
    static inline constinit thread_local bool t_gone = false;
};

}
