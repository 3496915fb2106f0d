#pragma once

#include "app/platform/keytranslator.h"
#include "app/platform/platformwindow.h"

#include <atomic>

// Opaque Xlib and GLX handles: the X11 headers stay in the .cpp files.
struct _XDisplay;
union _XEvent;
struct __GLXcontextRec;
struct __GLXFBConfigRec;

// The window over Xlib with a GLX compatibility context. Everything that
// touches Xlib runs on the main thread, except the fatal box, which opens a
// connection of its own.
class X11Window final : public PlatformWindow
{
public:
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

    void setTitle(std::string_view title) override;
    void setMinimumSize(const Size& minimumSize) override;
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool enable) override;
    void setIcon(const std::string& file) override;
    void setClipboardText(std::string_view text) override;

    Size getDisplaySize() override;
    std::string getClipboardText() override;
    std::string getPlatformType() override { return "X11-GLX"; }
    int getDisplayRefreshRate() override { return m_displayRefreshRate.load(); }

private:
    void createNativeWindow();
    void createGLContext();
    void makeContextCurrent();
    void readModifierMapping();
    void refreshDisplaySize();

    void handleEvent(_XEvent& event);
    void handleKeyPress(_XEvent& event);
    void handleKeyRelease(_XEvent& event);
    bool handleButton(_XEvent& event, bool press);
    void handleConfigure(_XEvent& event);
    // Follows the window manager's state (minimised, maximised); true when
    // it changed what the window reports.
    bool handleWindowState();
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

    KeyTranslator m_keyTranslator;
};
