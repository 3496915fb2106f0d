#include "updater/window/windowui.h"

#include "app/platform/x11/x11display.h"
#include "updater/window/paintframe.h"
#include "updater/window/windowinput.h"
#include "updater/window/x11presenter.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace qen::updater {

namespace {

constexpr char RepaintMessage = 1;
constexpr char CloseMessage = 2;
constexpr int TickMs = 33;

using Clock = std::chrono::steady_clock;

class WindowUi final : public IUpdaterUi
{
public:
    explicit WindowUi(const WindowUiOptions& options) : m_options(options) {}
    ~WindowUi() override { close(); }
    WindowUi(const WindowUi&) = delete;
    WindowUi& operator=(const WindowUi&) = delete;

    // True once the window is showing within the wait.
    bool start();

    void update(const ProgressState& state) override
    {
        {
            std::lock_guard lock(m_stateMutex);
            m_state = state;
        }
        if (m_windowLive.load())
            post(RepaintMessage);
    }

    int32_t takeCancelRequest() override { return m_pendingAction.exchange(0); }

    void close() override
    {
        if (m_thread.joinable()) {
            m_closing.store(true);
            post(CloseMessage);
            m_thread.join();
        }
        for (int& fd : m_pipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

private:
    void post(char message)
    {
        // A full pipe already holds a wake-up; the close flag is read on every one.
        if (m_pipe[1] >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &message, 1);
        }
    }

    void threadBody();
    bool bringUp(Display* display);
    void runLoop(Display* display);
    void handleEvent(XEvent& event);
    void changeDpi(int32_t dpi);
    void render();
    void signalReady();

    WindowUiOptions m_options;
    std::thread m_thread;
    std::mutex m_readyMutex;
    std::condition_variable m_readyChanged;
    bool m_ready{ false };
    bool m_givenUp{ false };
    std::atomic<bool> m_windowLive{ false };
    std::atomic<bool> m_closing{ false };
    std::atomic<int32_t> m_pendingAction{ 0 };
    std::mutex m_stateMutex;
    ProgressState m_state;
    int m_pipe[2]{ -1, -1 };

    // Window thread only.
    X11Presenter* m_presenter{ nullptr };
    WindowInput m_input{ m_pendingAction };
    Canvas m_canvas;
    int32_t m_scale{ 1 };
    int32_t m_frameCounter{ 0 };
    bool m_timerRunning{ false };
    Clock::time_point m_nextTick;
    bool m_selfDrag{ false };
    int32_t m_dragOffsetX{ 0 };
    int32_t m_dragOffsetY{ 0 };
    bool m_focused{ false };
};

bool WindowUi::start()
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return false;
    }
    m_thread = std::thread([this] { threadBody(); });
    std::unique_lock lock(m_readyMutex);
    if (!m_readyChanged.wait_for(lock, std::chrono::milliseconds(m_options.readyTimeoutMs), [this] { return m_ready; }))
        m_givenUp = true;  // the thread sees this before it would show the window
    return m_windowLive.load();
}

void WindowUi::signalReady()
{
    std::lock_guard lock(m_readyMutex);
    m_ready = true;
    m_readyChanged.notify_all();
}

void WindowUi::threadBody()
{
    Display* display = X11Display::open();
    if (!display) {
        signalReady();
        return;
    }
    {
        X11Presenter presenter(display);
        m_presenter = &presenter;
        if (bringUp(display))
            runLoop(display);
        m_windowLive.store(false);
        m_presenter = nullptr;
    }
    XCloseDisplay(display);
}

bool WindowUi::bringUp(Display* display)
{
    m_scale = scaleForDpi(m_presenter->readDpi());
    {
        std::lock_guard lock(m_stateMutex);
        m_input.setLayout(layoutWindow(m_state, static_cast<uint32_t>(m_scale)));
    }
    if (!m_presenter->create(m_input.layout().width, m_input.layout().height)) {
        signalReady();
        return false;
    }
    render();
    if (m_options.beforeShow)
        m_options.beforeShow();
    std::lock_guard lock(m_readyMutex);
    // Too late: the updater went on without a window, so none may appear.
    if (m_givenUp) {
        m_ready = true;
        return false;
    }
    m_presenter->show();
    XSync(display, False);
    m_windowLive.store(true);
    m_ready = true;
    m_readyChanged.notify_all();
    return true;
}

void WindowUi::runLoop(Display* display)
{
    const int connection = ConnectionNumber(display);
    while (!m_closing.load()) {
        while (XPending(display) > 0 && !m_closing.load()) {
            XEvent event;
            XNextEvent(display, &event);
            handleEvent(event);
        }
        if (m_closing.load())
            break;
        int timeout = -1;
        if (m_timerRunning) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(m_nextTick - Clock::now()).count();
            timeout = wait < 0 ? 0 : static_cast<int>(wait);
        }
        pollfd fds[2] = { { connection, POLLIN, 0 }, { m_pipe[0], POLLIN, 0 } };
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        bool repaint = false;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            char messages[64];
            ssize_t count = 0;
            while ((count = ::read(m_pipe[0], messages, sizeof messages)) > 0) {
                for (ssize_t i = 0; i < count; ++i)
                    repaint = repaint || messages[i] == RepaintMessage;
            }
        }
        if (m_closing.load())
            break;
        if (m_timerRunning && Clock::now() >= m_nextTick) {
            ++m_frameCounter;
            m_nextTick += std::chrono::milliseconds(TickMs);
            // A late tick is not made up for with a burst.
            if (m_nextTick < Clock::now())
                m_nextTick = Clock::now() + std::chrono::milliseconds(TickMs);
            repaint = true;
        }
        if (repaint)
            render();
    }
}

void WindowUi::handleEvent(XEvent& event)
{
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0)
            m_presenter->repaint();
        break;
    case MapNotify:
        if (!m_focused) {
            m_focused = true;
            XSetInputFocus(event.xmap.display, event.xmap.window, RevertToParent, CurrentTime);
        }
        break;
    case EnterNotify:
    case MotionNotify: {
        const int x = event.type == MotionNotify ? event.xmotion.x : event.xcrossing.x;
        const int y = event.type == MotionNotify ? event.xmotion.y : event.xcrossing.y;
        if (m_selfDrag && event.type == MotionNotify) {
            m_presenter->moveTo(event.xmotion.x_root - m_dragOffsetX, event.xmotion.y_root - m_dragOffsetY);
            break;
        }
        if (m_input.pointerMove(x, y))
            render();
        m_presenter->setHandCursor(m_input.overClickable());
        break;
    }
    case LeaveNotify:
        if (m_input.pointerLeave())
            render();
        m_presenter->setHandCursor(false);
        break;
    case ButtonPress: {
        if (event.xbutton.button != Button1)
            break;
        const XButtonEvent& press = event.xbutton;
        if (m_input.isDragArea(press.x, press.y)) {
            if (!m_presenter->startManagerDrag(press.x_root, press.y_root)) {
                m_selfDrag = true;
                m_dragOffsetX = press.x;
                m_dragOffsetY = press.y;
            }
            break;
        }
        if (m_input.press(press.x, press.y))
            render();
        break;
    }
    case ButtonRelease:
        if (event.xbutton.button != Button1)
            break;
        if (m_selfDrag) {
            m_selfDrag = false;
            break;
        }
        if (m_input.release(event.xbutton.x, event.xbutton.y))
            render();
        break;
    case KeyPress: {
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_Return || key == XK_KP_Enter)
            m_input.enter();
        else if (key == XK_Escape)
            m_input.cancelIfEnabled();
        break;
    }
    case ClientMessage:
        if (event.xclient.format == 32 && m_presenter->isDeleteRequest(static_cast<unsigned long>(event.xclient.data.l[0])))
            m_input.cancelIfEnabled();
        break;
    case PropertyNotify:
        if (m_presenter->isResourceChange(event.xproperty.atom))
            changeDpi(m_presenter->readDpi());
        break;
    default:
        break;
    }
}

void WindowUi::changeDpi(int32_t dpi)
{
    const int32_t scale = scaleForDpi(dpi);
    if (scale == m_scale)
        return;
    m_scale = scale;
    ProgressState state;
    {
        std::lock_guard lock(m_stateMutex);
        state = m_state;
    }
    m_input.setLayout(layoutWindow(state, static_cast<uint32_t>(m_scale)));
    m_presenter->resizeKeepingCentre(m_input.layout().width, m_input.layout().height);
    render();
}

void WindowUi::render()
{
    ProgressState state;
    {
        std::lock_guard lock(m_stateMutex);
        state = m_state;
    }
    m_input.setLayout(layoutWindow(state, static_cast<uint32_t>(m_scale)));
    if (!paintFrame(state, m_input.frameInput(m_scale, m_frameCounter), m_canvas))
        return;
    m_presenter->present(m_canvas);
    const bool animated = state.isAnimated();
    if (animated && !m_timerRunning)
        m_nextTick = Clock::now() + std::chrono::milliseconds(TickMs);
    m_timerRunning = animated;
}

} // namespace

std::unique_ptr<IUpdaterUi> makeUpdaterUi(bool& shown, const WindowUiOptions& options)
{
    auto window = std::make_unique<WindowUi>(options);
    shown = window->start();
    if (shown)
        return window;
    window->close();
    window.reset();
    return makeNullUi();
}

} // namespace qen::updater
