#pragma once

// An X server of the test's own, optionally with a window manager, so that
// window-state tests neither disturb nor depend on the other display tests.

#include "waitlimit.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace windowtest {

inline bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step,
                    std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + testwait::scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class PrivateDisplay
{
public:
    ~PrivateDisplay() { stop(); }

    // Points DISPLAY at the new server; false when it did not come up.
    bool start(bool withWindowManager)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        if (!spawn({ "Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, m_server)) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        close(fds[1]);
        std::string number;
        pollfd reader{ fds[0], POLLIN, 0 };
        char c = 0;
        while (poll(&reader, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        m_name = ":" + number;
        if (const char* previous = std::getenv("DISPLAY"); previous && !m_changedDisplay)
            m_previousDisplay = previous;
        m_changedDisplay = true;
        setenv("DISPLAY", m_name.c_str(), 1);
        m_client = XOpenDisplay(m_name.c_str());
        if (!m_client)
            return false;
        if (!withWindowManager)
            return true;
        if (!spawn({ "openbox", "--sm-disable" }, m_manager))
            return false;
        return waitUntil([this] { return hasManager(); }, [] {}) && managerFramesWindows();
    }

    void stop()
    {
        if (m_client) {
            XCloseDisplay(m_client);
            m_client = nullptr;
        }
        for (pid_t* pid : { &m_manager, &m_server }) {
            if (*pid <= 0)
                continue;
            kill(*pid, SIGTERM);
            waitpid(*pid, nullptr, 0);
            *pid = 0;
        }
        // Later tests of the process use the display they were started on.
        if (m_changedDisplay) {
            if (m_previousDisplay.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", m_previousDisplay.c_str(), 1);
            m_changedDisplay = false;
        }
    }

    // A second X client of the same server.
    Display* client() const { return m_client; }

    bool hasManager() const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        const Atom check = XInternAtom(m_client, "_NET_SUPPORTING_WM_CHECK", False);
        const bool found = XGetWindowProperty(m_client, DefaultRootWindow(m_client), check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &remaining, &data) == Success &&
                           data && count == 1;
        if (data)
            XFree(data);
        return found;
    }

    // The top-level window of the given class (the client window itself,
    // also when a manager has put it into a frame).
    Window findWindow(const char* className) const { return findIn(DefaultRootWindow(m_client), className); }

    // A property of a window as a list of longs (format 32) or bytes.
    std::vector<unsigned long> longProperty(Window window, const char* name) const
    {
        std::vector<unsigned long> result;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_client, window, XInternAtom(m_client, name, False), 0, 1 << 16, False,
                               AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
            data) {
            if (format == 32)
                for (unsigned long i = 0; i < count; ++i)
                    result.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xffffffffUL);
            XFree(data);
        }
        return result;
    }

    std::string textProperty(Window window, const char* name) const
    {
        std::string result;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_client, window, XInternAtom(m_client, name, False), 0, 1 << 16, False,
                               AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
            data) {
            if (format == 8)
                result.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return result;
    }

    bool hasState(Window window, const char* state) const
    {
        const Atom wanted = XInternAtom(m_client, state, False);
        for (unsigned long value : longProperty(window, "_NET_WM_STATE"))
            if (value == wanted)
                return true;
        return false;
    }

    // Where the client area is on the screen, as the server sees it.
    XRectangle clientRect(Window window) const
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_client, window, &attributes);
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(m_client, window, DefaultRootWindow(m_client), 0, 0, &x, &y, &child);
        return XRectangle{ static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(attributes.width),
                           static_cast<unsigned short>(attributes.height) };
    }

private:
    // The manager names itself before it handles map requests: a window
    // mapped in between may never be shown. A probe it has framed proves
    // it is past that point.
    bool managerFramesWindows() const
    {
        const Window root = DefaultRootWindow(m_client);
        const Window probe = XCreateSimpleWindow(m_client, root, 0, 0, 16, 16, 0, 0, 0);
        auto lastMap = std::chrono::steady_clock::time_point{};
        const bool framed = waitUntil(
            [&] {
                Window up = 0;
                Window top = 0;
                Window* children = nullptr;
                unsigned int count = 0;
                const bool ok = XQueryTree(m_client, probe, &top, &up, &children, &count) && up != root;
                if (children)
                    XFree(children);
                return ok;
            },
            [&] {
                // A request that went to a manager still starting is asked again.
                if (std::chrono::steady_clock::now() - lastMap > std::chrono::milliseconds(500)) {
                    XUnmapWindow(m_client, probe);
                    XMapWindow(m_client, probe);
                    lastMap = std::chrono::steady_clock::now();
                }
                XSync(m_client, False);
            },
            std::chrono::seconds(30));
        XDestroyWindow(m_client, probe);
        XSync(m_client, False);
        return framed;
    }

    static bool spawn(std::vector<std::string> args, pid_t& pid)
    {
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Quiet children: their chatter is no test output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }

    Window findIn(Window parent, const char* className) const
    {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_client, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XClassHint hint{};
            if (XGetClassHint(m_client, children[i], &hint)) {
                if (hint.res_class && std::string(hint.res_class) == className)
                    found = children[i];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            if (!found)
                found = findIn(children[i], className);
        }
        if (children)
            XFree(children);
        return found;
    }

    std::string m_name;
    std::string m_previousDisplay;
    bool m_changedDisplay{ false };
    pid_t m_server{ 0 };
    pid_t m_manager{ 0 };
    Display* m_client{ nullptr };
};

}
