#include "updater/window/x11presenter.h"

#include "updater/window/windowinput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/shape.h>

#include <bit>
#include <string>

namespace qen::updater {

namespace {

constexpr char Title[] = "Quennith 74";

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

// The property's 32-bit items (longs on the client side); empty when absent.
std::vector<long> cardinals(Display* display, Window window, Atom property, Atom type)
{
    std::vector<long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) == Success
        && data && format == 32 && actualType == type) {
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

int maskShift(unsigned long mask)
{
    return mask ? std::countr_zero(mask) : 0;
}

int maskBits(unsigned long mask)
{
    return std::popcount(mask);
}

} // namespace

X11Presenter::X11Presenter(_XDisplay* display) : m_display(display)
{
    m_screen = DefaultScreen(display);
    m_root = RootWindow(display, m_screen);
    m_resourceManager = XA_RESOURCE_MANAGER;
    m_deleteWindow = atom(display, "WM_DELETE_WINDOW");
    int event = 0;
    int error = 0;
    m_shape = XShapeQueryExtension(display, &event, &error);
}

X11Presenter::~X11Presenter()
{
    if (m_image) {
        m_image->data = nullptr;  // the pixels are ours
        XDestroyImage(m_image);
    }
    if (m_gc)
        XFreeGC(m_display, static_cast<GC>(m_gc));
    if (m_window)
        XDestroyWindow(m_display, m_window);
    if (m_handCursor)
        XFreeCursor(m_display, m_handCursor);
    if (m_colormap)
        XFreeColormap(m_display, m_colormap);
    XSync(m_display, False);
}

bool X11Presenter::create(int32_t width, int32_t height)
{
    Display* display = m_display;
    Visual* visual = DefaultVisual(display, m_screen);
    m_depth = DefaultDepth(display, m_screen);
    XSetWindowAttributes attributes{};
    unsigned long valueMask = CWEventMask | CWBackPixmap | CWBorderPixel;
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;

    // Per-pixel alpha means something only while a compositor runs.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(m_screen);
    if (XGetSelectionOwner(display, atom(display, selection.c_str())) != None) {
        XVisualInfo info{};
        if (XMatchVisualInfo(display, m_screen, 32, TrueColor, &info) && info.red_mask == 0xff0000
            && info.green_mask == 0xff00 && info.blue_mask == 0xff) {
            visual = info.visual;
            m_depth = 32;
            m_argb = true;
            m_colormap = XCreateColormap(display, m_root, visual, AllocNone);
            attributes.colormap = m_colormap;
            valueMask |= CWColormap;
        }
    }
    m_visual = visual;
    m_masks[0] = visual->red_mask;
    m_masks[1] = visual->green_mask;
    m_masks[2] = visual->blue_mask;

    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
                            | EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
    const WorkArea area = workArea();
    const int32_t x = area.x + (area.width - width) / 2;
    const int32_t y = area.y + (area.height - height) / 2;
    m_window = XCreateWindow(display, m_root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             m_depth, InputOutput, visual, valueMask, &attributes);
    if (!m_window)
        return false;
    m_width = width;
    m_height = height;
    m_gc = XCreateGC(display, m_window, 0, nullptr);
    setProperties();
    setSizeHints(x, y, width, height);
    // Xft.dpi changes arrive as a change of the root's resources.
    XSelectInput(display, m_root, PropertyChangeMask);
    m_handCursor = XCreateFontCursor(display, XC_hand2);
    XSync(display, False);
    return true;
}

void X11Presenter::setProperties()
{
    Display* display = m_display;
    XStoreName(display, m_window, Title);
    XChangeProperty(display, m_window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Title), sizeof(Title) - 1);
    XClassHint classHint{};
    char name[] = "quennith";
    char className[] = "QuennithUpdaterWindow";
    classHint.res_name = name;
    classHint.res_class = className;
    XSetClassHint(display, m_window, &classHint);

    // No frame and no caption: flags say only the decorations are given, and none is.
    const long motifHints[5] = { 2, 0, 0, 0, 0 };
    const Atom motif = atom(display, "_MOTIF_WM_HINTS");
    XChangeProperty(display, m_window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motifHints), 5);

    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display, m_window, &hints);
    Atom protocols = m_deleteWindow;
    XSetWMProtocols(display, m_window, &protocols, 1);
}

void X11Presenter::setSizeHints(int32_t x, int32_t y, int32_t width, int32_t height)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = USPosition | PPosition | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(m_display, m_window, hints);
    XFree(hints);
}

X11Presenter::WorkArea X11Presenter::workArea() const
{
    Display* display = m_display;
    const std::vector<long> area = cardinals(display, m_root, atom(display, "_NET_WORKAREA"), XA_CARDINAL);
    const std::vector<long> desktop = cardinals(display, m_root, atom(display, "_NET_CURRENT_DESKTOP"), XA_CARDINAL);
    size_t index = desktop.empty() || desktop[0] < 0 ? 0 : static_cast<size_t>(desktop[0]) * 4;
    if (index + 4 > area.size())
        index = 0;
    if (area.size() >= index + 4 && area[index + 2] > 0 && area[index + 3] > 0)
        return { static_cast<int32_t>(area[index]), static_cast<int32_t>(area[index + 1]),
                 static_cast<int32_t>(area[index + 2]), static_cast<int32_t>(area[index + 3]) };
    // No window manager tells a work area: the whole screen is one.
    return { 0, 0, DisplayWidth(display, m_screen), DisplayHeight(display, m_screen) };
}

void X11Presenter::show()
{
    XMapRaised(m_display, m_window);
    XFlush(m_display);
}

unsigned long X11Presenter::pixelOf(uint8_t r, uint8_t g, uint8_t b) const
{
    unsigned long pixel = 0;
    const uint8_t channels[3] = { r, g, b };
    for (int c = 0; c < 3; ++c) {
        const int bits = maskBits(m_masks[c]);
        if (bits == 0)
            continue;
        const unsigned long value = bits >= 8 ? static_cast<unsigned long>(channels[c]) << (bits - 8)
                                              : static_cast<unsigned long>(channels[c]) >> (8 - bits);
        pixel |= (value << maskShift(m_masks[c])) & m_masks[c];
    }
    return pixel;
}

void X11Presenter::convert(const Canvas& canvas)
{
    const size_t count = static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
    const uint8_t* in = canvas.pixels.data();
    const bool direct = m_image->bits_per_pixel == 32 && m_masks[0] == 0xff0000 && m_masks[1] == 0xff00
                        && m_masks[2] == 0xff && m_image->bytes_per_line == canvas.width * 4;
    for (size_t i = 0; i < count; ++i, in += 4) {
        uint8_t r = in[0];
        uint8_t g = in[1];
        uint8_t b = in[2];
        uint8_t a = in[3];
        if (!m_argb) {
            // The opaque card shows colours, not colours faded into black.
            if (a > 0 && a < 255) {
                r = static_cast<uint8_t>((r * 255 + a / 2) / a);
                g = static_cast<uint8_t>((g * 255 + a / 2) / a);
                b = static_cast<uint8_t>((b * 255 + a / 2) / a);
            }
            a = 255;
        }
        if (direct) {
            uint8_t* out = m_pixels.data() + i * 4;
            out[0] = b;
            out[1] = g;
            out[2] = r;
            out[3] = a;
        } else {
            const int x = static_cast<int>(i % static_cast<size_t>(canvas.width));
            const int y = static_cast<int>(i / static_cast<size_t>(canvas.width));
            XPutPixel(m_image, x, y, pixelOf(r, g, b));
        }
    }
}

void X11Presenter::updateShape(const Canvas& canvas)
{
    // Pixels at least half covered belong to the card.
    std::vector<int16_t> runs;
    for (int32_t y = 0; y < canvas.height; ++y) {
        const uint8_t* row = canvas.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(canvas.width) * 4;
        int32_t x = 0;
        while (x < canvas.width) {
            while (x < canvas.width && row[x * 4 + 3] < 128)
                ++x;
            const int32_t start = x;
            while (x < canvas.width && row[x * 4 + 3] >= 128)
                ++x;
            if (x > start) {
                runs.push_back(static_cast<int16_t>(start));
                runs.push_back(static_cast<int16_t>(y));
                runs.push_back(static_cast<int16_t>(x - start));
            }
        }
    }
    if (runs == m_shapeRuns)
        return;
    m_shapeRuns = runs;
    std::vector<XRectangle> rectangles;
    rectangles.reserve(runs.size() / 3);
    for (size_t i = 0; i + 2 < runs.size(); i += 3)
        rectangles.push_back({ runs[i], runs[i + 1], static_cast<unsigned short>(runs[i + 2]), 1 });
    XShapeCombineRectangles(m_display, m_window, ShapeBounding, 0, 0, rectangles.data(),
                            static_cast<int>(rectangles.size()), ShapeSet, YXBanded);
}

void X11Presenter::present(const Canvas& canvas)
{
    if (!m_window || canvas.width <= 0 || canvas.height <= 0
        || canvas.pixels.size() < static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 4)
        return;
    if (!m_image || m_image->width != canvas.width || m_image->height != canvas.height) {
        if (m_image) {
            m_image->data = nullptr;
            XDestroyImage(m_image);
        }
        m_pixels.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 4, 0);
        m_image = XCreateImage(m_display, static_cast<Visual*>(m_visual), static_cast<unsigned>(m_depth), ZPixmap, 0,
                               reinterpret_cast<char*>(m_pixels.data()), static_cast<unsigned>(canvas.width),
                               static_cast<unsigned>(canvas.height), 32, canvas.width * 4);
        if (!m_image)
            return;
        // Our bytes are blue, green, red, alpha; Xlib swaps for a server that wants otherwise.
        m_image->byte_order = LSBFirst;
    }
    convert(canvas);
    if (!m_argb && m_shape)
        updateShape(canvas);
    repaint();
}

void X11Presenter::repaint()
{
    if (!m_image)
        return;
    XPutImage(m_display, m_window, static_cast<GC>(m_gc), m_image, 0, 0, 0, 0, static_cast<unsigned>(m_image->width),
              static_cast<unsigned>(m_image->height));
    XFlush(m_display);
}

void X11Presenter::position(int32_t& x, int32_t& y) const
{
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    XTranslateCoordinates(m_display, m_window, m_root, 0, 0, &rootX, &rootY, &child);
    x = rootX;
    y = rootY;
}

void X11Presenter::resizeKeepingCentre(int32_t width, int32_t height)
{
    int32_t x = 0;
    int32_t y = 0;
    position(x, y);
    const int32_t centreX = (x + x + m_width) / 2;
    const int32_t centreY = (y + y + m_height) / 2;
    const int32_t left = centreX - width / 2;
    const int32_t top = centreY - height / 2;
    m_width = width;
    m_height = height;
    setSizeHints(left, top, width, height);
    XMoveResizeWindow(m_display, m_window, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(m_display);
}

void X11Presenter::moveTo(int32_t x, int32_t y)
{
    XMoveWindow(m_display, m_window, x, y);
    XFlush(m_display);
}

int32_t X11Presenter::readDpi() const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(m_display, RootWindow(m_display, 0), XA_RESOURCE_MANAGER, 0, 16384, False, XA_STRING,
                           &type, &format, &count, &after, &data) == Success
        && data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return xftDpi(text);
}

bool X11Presenter::startManagerDrag(int32_t rootX, int32_t rootY)
{
    Display* display = m_display;
    const Atom moveResize = atom(display, "_NET_WM_MOVERESIZE");
    const std::vector<long> supported = cardinals(display, m_root, atom(display, "_NET_SUPPORTED"), XA_ATOM);
    bool offered = false;
    for (const long item : supported)
        offered = offered || static_cast<Atom>(item) == moveResize;
    if (!offered)
        return false;
    // The manager takes the pointer over from the press's implicit grab.
    XUngrabPointer(display, CurrentTime);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = moveResize;
    event.xclient.format = 32;
    event.xclient.data.l[0] = rootX;
    event.xclient.data.l[1] = rootY;
    event.xclient.data.l[2] = 8;  // move
    event.xclient.data.l[3] = Button1;
    event.xclient.data.l[4] = 1;  // a normal application
    XSendEvent(display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return true;
}

void X11Presenter::setHandCursor(bool hand)
{
    if (hand == m_hand)
        return;
    m_hand = hand;
    if (hand)
        XDefineCursor(m_display, m_window, m_handCursor);
    else
        XUndefineCursor(m_display, m_window);
    XFlush(m_display);
}

} // namespace qen::updater
