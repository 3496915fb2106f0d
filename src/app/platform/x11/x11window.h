#pragma once

#include "app/platform/cursorimage.h"
#include "app/platform/keytranslator.h"
#include "app/platform/platformwindow.h"

#include "app/core/timer.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Opaque Xlib and GLX handles: the X11 headers stay in the .cpp files.
struct _XDisplay;
union _XEvent;
struct __GLXcontextRec;
struct __GLXFBConfigRec;
struct _XIM;
struct _XIC;
class X11Clipboard;

// The window over Xlib with a GLX compatibility context. Everything that
// touches Xlib runs on the main thread, except the fatal box, which opens a
// connection of its own.
class X11Window final : public PlatformWindow
{
public:
    X11Window();
    ~X11Window();

    void init() override;
    void terminate() override;

    void move(const Point& pos) override;
    void resize(const Size& size) override;
    void show() override;
    void hide() override;
    void maximize() override;
    void poll() override;
    void swapBuffers() override;
    void showMouse() override;
    void hideMouse() override;
    void displayFatalError(std::string_view message) override;

    void setMouseCursor(int cursorId) override;
    void restoreMouseCursor() override;
    void setSystemCursor(const std::string& name) override;

    void setTitle(std::string_view title) override;
    void setMinimumSize(const Size& minimumSize) override;
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool enable) override;
    void setIcon(const std::string& file) override;
    void setClipboardText(std::string_view text) override;
    void setTitleBarColor(const Color& color) override;

    Size getDisplaySize() override;
    std::string getClipboardText() override;
    void setClipboardUtf8Text(std::string_view text) override;
    std::string getClipboardUtf8Text() override;
    std::string getPlatformType() override { return "X11-GLX"; }
    int getDisplayRefreshRate() override { return m_displayRefreshRate.load(); }

    int internalLoadMouseCursor(const PixelImagePtr& image, const Point& hotSpot) override;

private:
    struct CursorEntry
    {
        std::vector<unsigned long> frames;
        std::vector<int> delays;
    };

    // Window operations (x11windowops.cpp).
    bool hasWindowManager();
    unsigned long atom(const char* name);
    void sendWindowState(bool add, unsigned long first, unsigned long second = 0);
    // The state list of a window that is not shown; the manager reads it
    // when the window is shown.
    void writeWindowState(unsigned long state, bool add);
    void applyPendingMaximize();
    void updateSizeHints();
    void openClipboard();
    void closeClipboard();

    // Cursors (x11cursors.cpp).
    unsigned long createCursorFrame(const CursorImage& cursor, const CursorImage::Frame& frame);
    // Appends (id -1) or fills a reserved entry; the id, or -1 on failure.
    int createCursorEntry(int id, const CursorImage& cursor);
    unsigned long systemCursor(const std::string& name);
    void applyCursor();
    void advanceCursorAnimation();
    void releaseCursors();

    void createNativeWindow();
    void createGLContext();
    void makeContextCurrent();
    void readModifierMapping();
    void refreshDisplaySize();
    // The rate of the CRTC under the window's centre (else the nearest).
    void refreshDisplayRate();

    // Text comes from an input method in the locale's encoding, so layouts
    // and compose sequences type whole characters.
    void openInputMethod();
    void closeInputMethod();
    // The text a key press types, in UTF-8.
    std::string typedText(_XEvent& event, unsigned long stateKeysym);

    void handleEvent(_XEvent& event);
    void handleKeyPress(_XEvent& event);
    void handleKeyRelease(_XEvent& event);
    bool handleButton(_XEvent& event, bool press);
    void handleConfigure(_XEvent& event);
    // Follows the window manager's state (minimised, maximised); true when
    // it changed what the window reports.
    bool handleWindowState();
    std::vector<unsigned long> readWindowStates() const;
    bool isAutoRepeatRelease(_XEvent& event);
    // The modifiers of an input event's state mask; for a modifier key's own
    // event the mask is corrected, since it tells the state before the key.
    void updateModifiers(unsigned int state, unsigned long keysym = 0, bool press = false);
    bool isNumLockActive(unsigned int state) const;

    std::atomic<int> m_displayRefreshRate{ 60 };
    // Read from any thread; Xlib is asked on the main thread only.
    std::atomic<Size> m_displaySize{ Size(0, 0) };
    int m_randrEventBase{ -1 };

    _XDisplay* m_display{ nullptr };
    int m_screen{ 0 };
    unsigned long m_window{ 0 };
    std::atomic<unsigned long> m_ownerWindowId{ 0 };
    unsigned long m_colormap{ 0 };
    __GLXFBConfigRec* m_fbConfig{ nullptr };
    __GLXcontextRec* m_glContext{ nullptr };
    unsigned long m_wmDeleteWindow{ 0 };
    unsigned long m_netWmState{ 0 };
    unsigned long m_netWmStateHidden{ 0 };
    unsigned long m_netWmStateMaximizedVert{ 0 };
    unsigned long m_netWmStateMaximizedHorz{ 0 };
    bool m_hidden{ true };
    bool m_mapped{ false };
    // The client size last reported by the server, applied once visible.
    Size m_reportedSize{ 600, 480 };

    unsigned int m_altMask{ 0 };
    unsigned int m_superMask{ 0 };
    unsigned int m_numLockMask{ 0 };
    bool m_detectableAutoRepeat{ false };
    _XIM* m_inputMethod{ nullptr };
    _XIC* m_inputContext{ nullptr };

    KeyTranslator m_keyTranslator;

    Point m_savedPosition{ 0, 0 };
    Size m_savedSize{ 600, 480 };
    std::unique_ptr<X11Clipboard> m_clipboard;

    // Appended from whatever thread loads a cursor, read by the main thread.
    std::mutex m_cursorsMutex;
    std::vector<CursorEntry> m_cursors;
    std::map<std::string, unsigned long> m_systemCursors;
    unsigned long m_cursor{ 0 };
    unsigned long m_defaultCursor{ 0 };
    unsigned long m_blankCursor{ 0 };
    int m_animatedCursorIndex{ -1 };
    int m_animationFrame{ 0 };
    Timer m_cursorAnimationTimer;
    // The pointer shows while the count is not negative.
    std::atomic<int> m_cursorDisplayCount{ 0 };
    std::atomic<int> m_mainThreadId{ -1 };
};
