#include "app/platform/x11/fatalerrorbox.h"

#include "app/platform/x11/x11display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int Margin = 16;
constexpr int IconSize = 32;
constexpr int MaxTextWidth = 560;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 26;

int textWidth(XFontStruct* font, std::string_view text)
{
    return XTextWidth(font, text.data(), static_cast<int>(text.size()));
}

// Breaks at blanks where it can, inside a word where it must.
std::vector<std::string> wrapText(std::string_view text, XFontStruct* font)
{
    std::vector<std::string> lines;
    std::string paragraph;
    auto flushParagraph = [&] {
        std::string line;
        size_t pos = 0;
        while (pos <= paragraph.size()) {
            size_t end = paragraph.find(' ', pos);
            if (end == std::string::npos)
                end = paragraph.size();
            std::string word = paragraph.substr(pos, end - pos);
            std::string candidate = line.empty() ? word : line + ' ' + word;
            if (textWidth(font, candidate) <= MaxTextWidth) {
                line = std::move(candidate);
            } else {
                if (!line.empty())
                    lines.push_back(std::move(line));
                line.clear();
                while (textWidth(font, word) > MaxTextWidth && word.size() > 1) {
                    size_t cut = word.size() - 1;
                    while (cut > 1 && textWidth(font, std::string_view(word).substr(0, cut)) > MaxTextWidth)
                        --cut;
                    lines.push_back(word.substr(0, cut));
                    word.erase(0, cut);
                }
                line = std::move(word);
            }
            pos = end + 1;
        }
        lines.push_back(std::move(line));
        paragraph.clear();
    };
    for (const char c : text) {
        if (c == '\n')
            flushParagraph();
        else if (c == '\t')
            paragraph += ' ';
        else if (c != '\r')
            paragraph += c;
    }
    flushParagraph();
    return lines;
}

unsigned long namedColor(Display* display, int screen, const char* name, unsigned long fallback)
{
    XColor exact;
    XColor color;
    if (XAllocNamedColor(display, DefaultColormap(display, screen), name, &color, &exact))
        return color.pixel;
    return fallback;
}

class Box
{
public:
    Box(Display* display, std::string_view message, Window owner, std::string_view caption, FatalErrorBox::Sign sign)
        : m_display(display), m_caption(caption), m_sign(sign)
    {
        m_screen = DefaultScreen(display);
        m_font = XLoadQueryFont(display, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
        if (!m_font)
            m_font = XLoadQueryFont(display, "fixed");
        m_fontLoaded = m_font != nullptr;
        if (!m_font)
            m_font = XQueryFont(display, XGContextFromGC(DefaultGC(display, m_screen)));
        m_lines = wrapText(message, m_font);
        m_lineHeight = m_font->ascent + m_font->descent + 2;

        int textAreaWidth = 0;
        for (const auto& line : m_lines)
            textAreaWidth = std::max(textAreaWidth, textWidth(m_font, line));
        const int textHeight = static_cast<int>(m_lines.size()) * m_lineHeight;
        m_width = std::max(Margin * 3 + IconSize + textAreaWidth, ButtonWidth + Margin * 2);
        m_width = std::max(m_width, 280);
        m_height = Margin + std::max(IconSize, textHeight) + Margin + ButtonHeight + Margin;
        m_buttonX = (m_width - ButtonWidth) / 2;
        m_buttonY = m_height - Margin - ButtonHeight;

        const unsigned long black = BlackPixel(display, m_screen);
        const unsigned long white = WhitePixel(display, m_screen);
        m_red = namedColor(display, m_screen, "red3", black);
        m_yellow = namedColor(display, m_screen, "gold", white);
        m_grey = namedColor(display, m_screen, "grey85", white);

        const int x = std::max(0, (DisplayWidth(display, m_screen) - m_width) / 2);
        const int y = std::max(0, (DisplayHeight(display, m_screen) - m_height) / 2);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = white;
        attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
        m_window = XCreateWindow(display, RootWindow(display, m_screen), x, y, m_width, m_height, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);

        XStoreName(display, m_window, m_caption.c_str());
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(m_caption.data()), static_cast<int>(m_caption.size()));
        if (owner)
            XSetTransientForHint(display, m_window, owner);
        Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
        Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&modal), 1);

        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        hints->min_width = hints->max_width = m_width;
        hints->min_height = hints->max_height = m_height;
        XSetWMNormalHints(display, m_window, hints);
        XFree(hints);

        m_deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, m_window, &m_deleteWindow, 1);

        m_gc = XCreateGC(display, m_window, 0, nullptr);
        if (m_fontLoaded)
            XSetFont(display, m_gc, m_font->fid);
    }

    ~Box()
    {
        XFreeGC(m_display, m_gc);
        XDestroyWindow(m_display, m_window);
        if (m_fontLoaded)
            XFreeFont(m_display, m_font);
        else
            XFreeFontInfo(nullptr, m_font, 1);
        XSync(m_display, False);
    }

    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    void run()
    {
        XMapRaised(m_display, m_window);
        bool done = false;
        while (!done) {
            XEvent event;
            XNextEvent(m_display, &event);
            switch (event.type) {
                case MapNotify:
                    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
                    break;
                case Expose:
                    if (event.xexpose.count == 0)
                        draw();
                    break;
                case ButtonPress:
                    if (event.xbutton.button == Button1 && isOnButton(event.xbutton.x, event.xbutton.y)) {
                        m_buttonDown = true;
                        draw();
                    }
                    break;
                case ButtonRelease:
                    if (event.xbutton.button == Button1 && m_buttonDown) {
                        m_buttonDown = false;
                        done = isOnButton(event.xbutton.x, event.xbutton.y);
                        draw();
                    }
                    break;
                case KeyPress: {
                    const KeySym keysym = XLookupKeysym(&event.xkey, 0);
                    done = keysym == XK_Return || keysym == XK_KP_Enter || keysym == XK_Escape || keysym == XK_space;
                    break;
                }
                case ClientMessage:
                    done = static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow;
                    break;
                default:
                    break;
            }
        }
    }

private:
    bool isOnButton(int x, int y) const
    {
        return x >= m_buttonX && x < m_buttonX + ButtonWidth && y >= m_buttonY && y < m_buttonY + ButtonHeight;
    }

    void drawErrorSign(unsigned long white)
    {
        XSetForeground(m_display, m_gc, m_red);
        XFillArc(m_display, m_window, m_gc, Margin, Margin, IconSize, IconSize, 0, 360 * 64);
        XSetForeground(m_display, m_gc, white);
        XSetLineAttributes(m_display, m_gc, 3, LineSolid, CapRound, JoinRound);
        const int inset = IconSize / 3;
        XDrawLine(m_display, m_window, m_gc, Margin + inset, Margin + inset, Margin + IconSize - inset,
                  Margin + IconSize - inset);
        XDrawLine(m_display, m_window, m_gc, Margin + IconSize - inset, Margin + inset, Margin + inset,
                  Margin + IconSize - inset);
    }

    // A yellow triangle with a black exclamation mark.
    void drawWarningSign(unsigned long black)
    {
        XPoint corners[3] = { { static_cast<short>(Margin + IconSize / 2), static_cast<short>(Margin) },
                              { static_cast<short>(Margin + IconSize), static_cast<short>(Margin + IconSize) },
                              { static_cast<short>(Margin), static_cast<short>(Margin + IconSize) } };
        XSetForeground(m_display, m_gc, m_yellow);
        XFillPolygon(m_display, m_window, m_gc, corners, 3, Convex, CoordModeOrigin);
        XSetForeground(m_display, m_gc, black);
        XDrawLines(m_display, m_window, m_gc, corners, 3, CoordModeOrigin);
        XDrawLine(m_display, m_window, m_gc, corners[2].x, corners[2].y, corners[0].x, corners[0].y);
        const int middle = Margin + IconSize / 2;
        XSetLineAttributes(m_display, m_gc, 3, LineSolid, CapRound, JoinRound);
        XDrawLine(m_display, m_window, m_gc, middle, Margin + IconSize / 3, middle, Margin + IconSize * 2 / 3);
        XSetLineAttributes(m_display, m_gc, 1, LineSolid, CapButt, JoinMiter);
        XFillArc(m_display, m_window, m_gc, middle - 2, Margin + IconSize - 8, 4, 4, 0, 360 * 64);
    }

    void draw()
    {
        const unsigned long black = BlackPixel(m_display, m_screen);
        const unsigned long white = WhitePixel(m_display, m_screen);
        XClearWindow(m_display, m_window);

        if (m_sign == FatalErrorBox::Sign::Warning)
            drawWarningSign(black);
        else
            drawErrorSign(white);
        XSetLineAttributes(m_display, m_gc, 1, LineSolid, CapButt, JoinMiter);

        XSetForeground(m_display, m_gc, black);
        const int textX = Margin * 2 + IconSize;
        int baseline = Margin + m_font->ascent;
        for (const auto& line : m_lines) {
            XDrawString(m_display, m_window, m_gc, textX, baseline, line.data(), static_cast<int>(line.size()));
            baseline += m_lineHeight;
        }

        XSetForeground(m_display, m_gc, m_buttonDown ? m_grey : white);
        XFillRectangle(m_display, m_window, m_gc, m_buttonX, m_buttonY, ButtonWidth, ButtonHeight);
        XSetForeground(m_display, m_gc, black);
        XDrawRectangle(m_display, m_window, m_gc, m_buttonX, m_buttonY, ButtonWidth - 1, ButtonHeight - 1);
        constexpr std::string_view ok = "OK";
        const int okX = m_buttonX + (ButtonWidth - textWidth(m_font, ok)) / 2;
        const int okY = m_buttonY + (ButtonHeight + m_font->ascent - m_font->descent) / 2;
        XDrawString(m_display, m_window, m_gc, okX, okY, ok.data(), static_cast<int>(ok.size()));
        XFlush(m_display);
    }

    Display* m_display;
    std::string m_caption;
    FatalErrorBox::Sign m_sign;
    int m_screen{ 0 };
    XFontStruct* m_font{ nullptr };
    bool m_fontLoaded{ false };
    std::vector<std::string> m_lines;
    int m_lineHeight{ 0 };
    int m_width{ 0 };
    int m_height{ 0 };
    int m_buttonX{ 0 };
    int m_buttonY{ 0 };
    bool m_buttonDown{ false };
    unsigned long m_red{ 0 };
    unsigned long m_yellow{ 0 };
    unsigned long m_grey{ 0 };
    Window m_window{ 0 };
    GC m_gc{ nullptr };
    Atom m_deleteWindow{ 0 };
};

}

void FatalErrorBox::show(std::string_view message, unsigned long ownerWindow, std::string_view caption, Sign sign)
{
    const char* headless = std::getenv("QEN_HEADLESS");
    if (headless && *headless)
        return;
    Display* display = X11Display::open();
    if (!display)
        return;
    {
        Box box(display, message, ownerWindow, caption, sign);
        box.run();
    }
    XCloseDisplay(display);
}
