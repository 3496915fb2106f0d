#pragma once

#include "updater/window/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;
struct _XImage;

namespace qen::updater {

// The progress window's X11 side on the window thread's own connection:
// the frameless window, centred in the work area, and its frames. With a
// compositor the window has a 32-bit visual and shows the canvas with its
// alpha; without one the card is opaque and the transparent corners are cut
// away with XShape.
class X11Presenter
{
public:
    explicit X11Presenter(_XDisplay* display);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    bool create(int32_t width, int32_t height);
    unsigned long window() const { return m_window; }
    bool composited() const { return m_argb; }
    void show();

    void present(const Canvas& canvas);
    // Puts the last frame again (after an expose).
    void repaint();
    void resizeKeepingCentre(int32_t width, int32_t height);

    // Xft.dpi of the server's resources, 96 without.
    int32_t readDpi() const;
    bool isResourceChange(unsigned long atom) const { return atom == m_resourceManager; }
    bool isDeleteRequest(unsigned long atom) const { return atom == m_deleteWindow; }

    // Hands the move to the window manager; false when it offers none.
    bool startManagerDrag(int32_t rootX, int32_t rootY);
    void position(int32_t& x, int32_t& y) const;
    void moveTo(int32_t x, int32_t y);
    void setHandCursor(bool hand);

private:
    struct WorkArea
    {
        int32_t x, y, width, height;
    };
    WorkArea workArea() const;
    void setSizeHints(int32_t x, int32_t y, int32_t width, int32_t height);
    void setProperties();
    void convert(const Canvas& canvas);
    void updateShape(const Canvas& canvas);
    unsigned long pixelOf(uint8_t r, uint8_t g, uint8_t b) const;

    _XDisplay* m_display;
    int m_screen{ 0 };
    unsigned long m_root{ 0 };
    unsigned long m_window{ 0 };
    unsigned long m_colormap{ 0 };
    unsigned long m_handCursor{ 0 };
    void* m_gc{ nullptr };
    void* m_visual{ nullptr };
    int m_depth{ 0 };
    bool m_argb{ false };
    bool m_shape{ false };
    bool m_hand{ false };
    int32_t m_width{ 0 };
    int32_t m_height{ 0 };
    unsigned long m_masks[3]{};
    unsigned long m_resourceManager{ 0 };
    unsigned long m_deleteWindow{ 0 };
    _XImage* m_image{ nullptr };
    std::vector<uint8_t> m_pixels;
    std::vector<int16_t> m_shapeRuns;  // x, y, width per run; the last shape set
};

} // namespace qen::updater
