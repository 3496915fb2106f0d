#include "app/platform/x11/x11window.h"

#include "app/core/eventdispatcher.h"
#include "app/core/logger.h"
#include "app/core/statsscope.h"
#include "app/platform/x11/displayrate.h"
#include "app/platform/x11/fatalerrorbox.h"
#include "app/platform/x11/x11display.h"
#include "app/stdext/thread.h"

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <clocale>
#include <iterator>
#include <cstring>

namespace {

X11Window s_window;

constexpr char WindowClassName[] = "BASED_ON_VELKA_GAME_ENGINE";

// Among the formats that fit, one whose visual is the screen's own depth
// keeps the window opaque under a compositor even with alpha bits.
GLXFBConfig chooseFBConfig(Display* display, int screen, int alphaBits)
{
    const int attributes[] = {
        GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
        GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, alphaBits, GLX_DEPTH_SIZE, 0, GLX_STENCIL_SIZE, 0, None,
    };
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (!configs)
        return nullptr;
    GLXFBConfig chosen = nullptr;
    for (int i = 0; i < count && !chosen; ++i) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        if (visual && visual->depth == DefaultDepth(display, screen))
            chosen = configs[i];
        if (visual)
            XFree(visual);
    }
    if (!chosen && count > 0)
        chosen = configs[0];
    XFree(configs);
    return chosen;
}

Fw::MouseButton mouseButtonOf(unsigned int button)
{
    switch (button) {
        case Button1:
            return Fw::MouseLeftButton;
        case Button2:
            return Fw::MouseMidButton;
        case Button3:
            return Fw::MouseRightButton;
        case 8:
            return Fw::MouseXButton1;
        case 9:
            return Fw::MouseXButton2;
        default:
            return Fw::MouseNoButton;
    }
}

}

PlatformWindow& g_window = s_window;

void X11Window::init()
{
    if (m_display)
        return;
    g_logger.setFatalDisplayHook([this](std::string_view message) { displayFatalError(message); });

    m_display = X11Display::open();
    if (!m_display)
        g_logger.fatal("Unable to open the X11 display ({}): the window cannot be created", X11Display::describe());
    m_screen = DefaultScreen(m_display);

    Bool detectable = False;
    m_detectableAutoRepeat = XkbSetDetectableAutoRepeat(m_display, True, &detectable) && detectable;
    readModifierMapping();
    refreshDisplaySize();

    createNativeWindow();
    openInputMethod();
    refreshDisplayRate();
    createGLContext();
    m_mainThreadId.store(stdext::get_thread_id());
    openClipboard();
}

void X11Window::createNativeWindow()
{
    int glxError = 0;
    int glxEvent = 0;
    if (!glXQueryExtension(m_display, &glxError, &glxEvent))
        g_logger.fatal("Could not find a suitable pixel format: the X11 display has no GLX");

    m_fbConfig = chooseFBConfig(m_display, m_screen, 8);
    if (!m_fbConfig) {
        g_logger.warning("No pixel format with 8 alpha bits, using one without alpha");
        m_fbConfig = chooseFBConfig(m_display, m_screen, 0);
    }
    if (!m_fbConfig)
        g_logger.fatal("Could not find a suitable pixel format");
    XVisualInfo* visual = glXGetVisualFromFBConfig(m_display, m_fbConfig);
    if (!visual)
        g_logger.fatal("Could not set the pixel format");

    const Size displaySize = getDisplaySize();
    const Size size = getSize();
    const Point position(static_cast<int>((displaySize.width - size.width) * 0.5),
                         static_cast<int>((displaySize.height - size.height) * 0.5));

    const Window root = RootWindow(m_display, m_screen);
    m_colormap = XCreateColormap(m_display, root, visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = m_colormap;
    attributes.border_pixel = 0;
    // No background: the server would clear over the last frame on exposes.
    attributes.background_pixmap = None;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            StructureNotifyMask | FocusChangeMask | PropertyChangeMask;

    X11Display::clearError();
    m_window = XCreateWindow(m_display, root, position.x, position.y, static_cast<unsigned>(size.width),
                             static_cast<unsigned>(size.height), 0, visual->depth, InputOutput, visual->visual,
                             CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
    XFree(visual);
    if (!m_window)
        g_logger.fatal("Unable to create window");

    XClassHint* classHint = XAllocClassHint();
    classHint->res_name = const_cast<char*>(WindowClassName);
    classHint->res_class = const_cast<char*>(WindowClassName);
    XSetClassHint(m_display, m_window, classHint);
    XFree(classHint);

    XSizeHints* sizeHints = XAllocSizeHints();
    const Size minimumSize = getMinimumSize();
    // Static gravity: positions given to the manager are the client area's.
    sizeHints->flags = PPosition | PSize | PMinSize | PWinGravity;
    sizeHints->win_gravity = StaticGravity;
    sizeHints->x = position.x;
    sizeHints->y = position.y;
    sizeHints->width = size.width;
    sizeHints->height = size.height;
    sizeHints->min_width = minimumSize.width;
    sizeHints->min_height = minimumSize.height;
    XSetWMNormalHints(m_display, m_window, sizeHints);
    XFree(sizeHints);

    m_wmDeleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    m_netWmState = XInternAtom(m_display, "_NET_WM_STATE", False);
    m_netWmStateHidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
    m_netWmStateMaximizedVert = XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    m_netWmStateMaximizedHorz = XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    Atom protocols = m_wmDeleteWindow;
    XSetWMProtocols(m_display, m_window, &protocols, 1);

    XSync(m_display, False);
    if (X11Display::lastErrorCode() != 0)
        g_logger.fatal("Unable to create window");

    m_ownerWindowId.store(m_window);
    m_position.store(position);
    m_reportedSize = size;
    m_hidden = true;
    rememberUnmaximizedGeometry();
}

void X11Window::createGLContext()
{
    // A context made the classic way is a compatibility context.
    m_glContext = glXCreateNewContext(m_display, m_fbConfig, GLX_RGBA_TYPE, nullptr, True);
    if (!m_glContext)
        g_logger.fatal("Unable to create GL context");
    if (!glXMakeCurrent(m_display, m_window, m_glContext))
        g_logger.fatal("Unable to make current GLX context");
}

void X11Window::makeContextCurrent()
{
    if (!m_glContext || glXGetCurrentContext() == m_glContext)
        return;
    if (!glXMakeCurrent(m_display, m_window, m_glContext))
        g_logger.fatal("Unable to make current GLX context");
}

void X11Window::openInputMethod()
{
    // Only the character type: numbers keep their C form everywhere.
    const char* locale = std::setlocale(LC_CTYPE, "");
    if (!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 || !XSupportsLocale())
        std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!XSupportsLocale()) {
        g_logger.warning("The X server does not support the locale '{}': keys type through their key symbols",
                         std::setlocale(LC_CTYPE, nullptr));
        return;
    }
    XSetLocaleModifiers("");
    m_inputMethod = XOpenIM(m_display, nullptr, nullptr, nullptr);
    if (!m_inputMethod) {
        // The input method the environment names is not running: the
        // built-in one still composes.
        XSetLocaleModifiers("@im=none");
        m_inputMethod = XOpenIM(m_display, nullptr, nullptr, nullptr);
    }
    if (!m_inputMethod) {
        g_logger.warning("No X input method could be opened: keys type through their key symbols");
        return;
    }
    m_inputContext = XCreateIC(m_inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                               m_window, XNFocusWindow, m_window, nullptr);
    if (!m_inputContext) {
        g_logger.warning("No X input context could be created: keys type through their key symbols");
        XCloseIM(m_inputMethod);
        m_inputMethod = nullptr;
        return;
    }
    long filterEvents = 0;
    XGetICValues(m_inputContext, XNFilterEvents, &filterEvents, nullptr);
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_window, &attributes);
    XSelectInput(m_display, m_window, attributes.your_event_mask | filterEvents);
}

void X11Window::closeInputMethod()
{
    if (m_inputContext) {
        XDestroyIC(m_inputContext);
        m_inputContext = nullptr;
    }
    if (m_inputMethod) {
        XCloseIM(m_inputMethod);
        m_inputMethod = nullptr;
    }
}

void X11Window::terminate()
{
    closeClipboard();
    closeInputMethod();
    releaseCursors();
    if (m_glContext) {
        if (!glXMakeCurrent(m_display, None, nullptr))
            g_logger.error("Release of dc and rc failed.");
        glXDestroyContext(m_display, m_glContext);
        m_glContext = nullptr;
    }
    if (m_window) {
        m_ownerWindowId.store(0);
        XDestroyWindow(m_display, m_window);
        m_window = 0;
    }
    if (m_colormap) {
        XFreeColormap(m_display, m_colormap);
        m_colormap = 0;
    }
    if (m_display) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
    // The next connection selects its own screen-change events.
    m_randrEventBase = -1;
    m_fbConfig = nullptr;
    m_hidden = true;
    m_mapped = false;
    m_visible.store(false);
    m_focused.store(false);
    // A window made by a later init starts as the first one did.
    resetWindowState();
}

void X11Window::show()
{
    g_mainDispatcher.addEvent([this] {
        m_hidden = false;
        if (!m_window)
            return;
        applyPendingMaximize();
        XMapRaised(m_display, m_window);
        XFlush(m_display);
    });
}

void X11Window::hide()
{
    g_mainDispatcher.addEvent([this] {
        m_hidden = true;
        if (!m_window)
            return;
        XUnmapWindow(m_display, m_window);
        XFlush(m_display);
    });
}

void X11Window::poll()
{
    StatsScope scope(2, "PollWindow");
    if (m_display) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            // The input method's own share of the events, such as the
            // keys of a compose sequence.
            if (m_inputContext && XFilterEvent(&event, None))
                continue;
            handleEvent(event);
        }
    }
    // After the queue: a release that waited out a slow frame ends the key
    // before it could repeat.
    repeatHeldKeys();
    rememberUnmaximizedGeometry();
    advanceCursorAnimation();
}

void X11Window::swapBuffers()
{
    if (m_window)
        glXSwapBuffers(m_display, m_window);
}

void X11Window::displayFatalError(std::string_view message)
{
    FatalErrorBox::show(message, m_ownerWindowId.load());
}

Size X11Window::getDisplaySize()
{
    return m_displaySize.load();
}

void X11Window::refreshDisplaySize()
{
    const Window root = RootWindow(m_display, m_screen);
    Size size(DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen));
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(m_display, &eventBase, &errorBase)) {
        if (m_randrEventBase < 0)
            XRRSelectInput(m_display, root, RRScreenChangeNotifyMask);
        m_randrEventBase = eventBase;
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(m_display, root, True, &count);
        for (int i = 0; i < count; ++i) {
            if (monitors[i].primary || i == 0)
                size = Size(monitors[i].width, monitors[i].height);
            if (monitors[i].primary)
                break;
        }
        if (monitors)
            XRRFreeMonitors(monitors);
    }
    m_displaySize.store(size);
}

void X11Window::refreshDisplayRate()
{
    if (m_randrEventBase < 0)
        return;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_display, RootWindow(m_display, m_screen));
    if (!resources)
        return;
    std::vector<Rect> areas;
    std::vector<int> rates;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_display, resources, resources->crtcs[i]);
        if (!crtc)
            continue;
        if (crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
            int rate = 0;
            for (int m = 0; m < resources->nmode; ++m) {
                const XRRModeInfo& mode = resources->modes[m];
                if (mode.id == crtc->mode)
                    rate = displayrate::modeRate(mode.dotClock, mode.hTotal, mode.vTotal);
            }
            areas.emplace_back(crtc->x, crtc->y, static_cast<int>(crtc->width), static_cast<int>(crtc->height));
            rates.push_back(rate);
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);

    const Size size = getSize();
    const Point centre = getPosition() + Point(size.width / 2, size.height / 2);
    const int chosen = displayrate::chooseMonitor(areas, centre);
    // 0 and 1 stand for the hardware's default: keep what is known.
    if (chosen >= 0 && rates[chosen] > 1)
        m_displayRefreshRate.store(rates[chosen]);
}

void X11Window::readModifierMapping()
{
    m_altMask = m_superMask = m_numLockMask = 0;
    XModifierKeymap* map = XGetModifierMapping(m_display);
    if (!map)
        return;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[modifier * map->max_keypermod + i];
            if (keycode == 0)
                continue;
            const KeySym keysym = XkbKeycodeToKeysym(m_display, keycode, 0, 0);
            if (keysym == XK_Alt_L || keysym == XK_Alt_R)
                m_altMask |= 1u << modifier;
            else if (keysym == XK_Super_L || keysym == XK_Super_R)
                m_superMask |= 1u << modifier;
            else if (keysym == XK_Num_Lock)
                m_numLockMask |= 1u << modifier;
        }
    }
    XFreeModifiermap(map);
}

void X11Window::updateModifiers(unsigned int state, unsigned long keysym, bool press)
{
    unsigned int keyMask = 0;
    switch (keysym) {
        case XK_Control_L:
        case XK_Control_R:
            keyMask = ControlMask;
            break;
        case XK_Shift_L:
        case XK_Shift_R:
            keyMask = ShiftMask;
            break;
        case XK_Alt_L:
        case XK_Alt_R:
            keyMask = m_altMask;
            break;
        case XK_Super_L:
        case XK_Super_R:
            keyMask = m_superMask;
            break;
        default:
            break;
    }
    if (keyMask)
        state = press ? (state | keyMask) : (state & ~keyMask);

    int modifiers = Fw::KeyboardNoModifier;
    if (state & ControlMask)
        modifiers |= Fw::KeyboardCtrlModifier | Fw::KeyboardPrimaryModifier;
    if (state & ShiftMask)
        modifiers |= Fw::KeyboardShiftModifier;
    if (state & m_altMask)
        modifiers |= Fw::KeyboardAltModifier;
    if (state & m_superMask)
        modifiers |= Fw::KeyboardMetaModifier;
    setKeyboardModifiers(modifiers);
}

bool X11Window::isNumLockActive(unsigned int state) const
{
    return (state & m_numLockMask) != 0 || isKeyStatePressed(Fw::KeyNumLock);
}

void X11Window::handleEvent(XEvent& event)
{
    switch (event.type) {
        case KeyPress:
            handleKeyPress(event);
            return;
        case KeyRelease:
            handleKeyRelease(event);
            return;
        case ButtonPress:
        case ButtonRelease:
            if (!handleButton(event, event.type == ButtonPress))
                return;
            break;
        case MotionNotify:
            updateModifiers(event.xmotion.state);
            processMouseMove(event.xmotion.x, event.xmotion.y);
            break;
        case FocusIn:
        case FocusOut:
            // Focus moving to a child of ours is no change for us.
            if (event.xfocus.detail == NotifyInferior)
                return;
            m_focused.store(event.type == FocusIn);
            if (m_inputContext) {
                if (event.type == FocusIn)
                    XSetICFocus(m_inputContext);
                else
                    XUnsetICFocus(m_inputContext);
            }
            releaseAllKeys();
            break;
        case ConfigureNotify:
            handleConfigure(event);
            break;
        case MapNotify:
            m_mapped = true;
            m_visible.store(false);
            if (!handleWindowState())
                return;
            break;
        case UnmapNotify:
            // Hidden, or minimised by a window manager that unmaps.
            m_mapped = false;
            m_visible.store(false);
            break;
        case PropertyNotify:
            if (event.xproperty.atom != m_netWmState || !m_mapped || !handleWindowState())
                return;
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) != m_wmDeleteWindow)
                return;
            processClose();
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            readModifierMapping();
            return;
        default:
            if (m_randrEventBase >= 0 && event.type == m_randrEventBase + RRScreenChangeNotify) {
                XRRUpdateConfiguration(&event);
                refreshDisplaySize();
                refreshDisplayRate();
            }
            return;
    }
    if (getKeyboardModifiers() != Fw::KeyboardNoModifier)
        notifyInputListeners();
}

std::vector<unsigned long> X11Window::readWindowStates() const
{
    std::vector<unsigned long> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, m_window, m_netWmState, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32) {
            const Atom* list = reinterpret_cast<const Atom*>(data);
            states.assign(list, list + count);
        }
        XFree(data);
    }
    return states;
}

bool X11Window::handleWindowState()
{
    bool hidden = false;
    bool maximizedVert = false;
    bool maximizedHorz = false;
    for (const unsigned long state : readWindowStates()) {
        hidden |= state == m_netWmStateHidden;
        maximizedVert |= state == m_netWmStateMaximizedVert;
        maximizedHorz |= state == m_netWmStateMaximizedHorz;
    }

    // Minimised: no longer visible, and the size stays as it was.
    if (hidden) {
        m_visible.store(false);
        return true;
    }
    // Shown again, maximised or restored: the size is reported even when
    // it did not change.
    const bool maximized = maximizedVert && maximizedHorz;
    if (m_visible.load() && maximized == m_maximized.load())
        return false;
    m_maximized.store(maximized);
    m_visible.store(true);
    makeContextCurrent();
    processResize(m_reportedSize, true);
    return true;
}

void X11Window::handleKeyPress(XEvent& event)
{
    XKeyEvent& key = event.xkey;
    const KeySym baseKeysym = XLookupKeysym(&key, 0);
    KeySym stateKeysym = NoSymbol;
    char text[16];
    XLookupString(&key, text, sizeof(text), &stateKeysym, nullptr);
    updateModifiers(key.state, baseKeysym, true);

    const int modifiers = getKeyboardModifiers();
    const bool ctrlHeld = (modifiers & Fw::KeyboardCtrlModifier) != 0;
    const bool altHeld = (modifiers & Fw::KeyboardAltModifier) != 0;
    // What the window manager would make of Alt+F4 when there is none to
    // catch it: a close request, and no key event.
    if (baseKeysym == XK_F4 && altHeld) {
        processClose();
        return;
    }

    // A key the input method composed arrives with keycode 0: text only.
    if (key.keycode != 0) {
        pressKey(m_keyTranslator.translate(baseKeysym, stateKeysym, isNumLockActive(key.state)));
        notifyInputListeners();
    }

    // Ctrl or Alt alone make a key a shortcut; both together are AltGr on
    // many keyboards and type as usual.
    if (ctrlHeld != altHeld)
        return;
    const std::string typed = typedText(event, stateKeysym);
    if (typed.empty())
        return;
    processKeyText(typed);
    if (getKeyboardModifiers() != Fw::KeyboardNoModifier)
        notifyInputListeners();
}

std::string X11Window::typedText(XEvent& event, unsigned long stateKeysym)
{
    std::string text;
    if (m_inputContext) {
        text.resize(32);
        KeySym keysym = NoSymbol;
        Status status = 0;
        int length = Xutf8LookupString(m_inputContext, &event.xkey, text.data(), static_cast<int>(text.size()),
                                       &keysym, &status);
        if (status == XBufferOverflow) {
            text.resize(static_cast<size_t>(length));
            length = Xutf8LookupString(m_inputContext, &event.xkey, text.data(), static_cast<int>(text.size()),
                                       &keysym, &status);
        }
        const bool hasChars = status == XLookupChars || status == XLookupBoth;
        text.resize(hasChars ? static_cast<size_t>(std::max(length, 0)) : 0);
        return text;
    }
    const int character = KeyTranslator::characterOf(stateKeysym, false, false);
    if (character >= 0)
        utf8::append(static_cast<char32_t>(character), std::back_inserter(text));
    return text;
}

bool X11Window::isAutoRepeatRelease(XEvent& event)
{
    if (m_detectableAutoRepeat || XEventsQueued(m_display, QueuedAfterReading) == 0)
        return false;
    XEvent next;
    XPeekEvent(m_display, &next);
    return next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time;
}

void X11Window::handleKeyRelease(XEvent& event)
{
    // A repeat the server made of a held key; the press that follows is
    // ignored like every repeated press.
    if (isAutoRepeatRelease(event))
        return;
    XKeyEvent& key = event.xkey;
    const KeySym baseKeysym = XLookupKeysym(&key, 0);
    KeySym stateKeysym = NoSymbol;
    char text[16];
    XLookupString(&key, text, sizeof(text), &stateKeysym, nullptr);
    updateModifiers(key.state, baseKeysym, false);

    releaseKey(m_keyTranslator.translate(baseKeysym, stateKeysym, isNumLockActive(key.state)));
    notifyInputListeners();
}

bool X11Window::handleButton(XEvent& event, bool press)
{
    const XButtonEvent& button = event.xbutton;
    updateModifiers(button.state);
    if (button.button == Button4 || button.button == Button5) {
        // The wheel comes as a press and a release per step; the press is
        // the step.
        if (!press)
            return false;
        processMouseWheel(button.button == Button4 ? Fw::MouseWheelUp : Fw::MouseWheelDown);
        return true;
    }
    const Fw::MouseButton mouseButton = mouseButtonOf(button.button);
    if (mouseButton == Fw::MouseNoButton)
        return false;
    // The server keeps the pointer grabbed for us while a button is held,
    // which is the capture: moves outside the window still arrive.
    if (press)
        processMousePress(mouseButton);
    else
        processMouseRelease(mouseButton);
    return true;
}

void X11Window::handleConfigure(XEvent& event)
{
    const XConfigureEvent& configure = event.xconfigure;
    int x = configure.x;
    int y = configure.y;
    // A real event tells the place within a window manager's frame; only
    // the synthetic one it sends tells the place on the screen.
    if (!configure.send_event) {
        Window child = 0;
        XTranslateCoordinates(m_display, m_window, RootWindow(m_display, m_screen), 0, 0, &x, &y, &child);
    }
    m_position.store(Point(x, y));
    refreshDisplayRate();

    m_reportedSize = Size(configure.width, configure.height);
    makeContextCurrent();
    if (m_visible.load())
        processResize(m_reportedSize, false);
}
