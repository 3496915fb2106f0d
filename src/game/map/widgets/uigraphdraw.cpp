#include "game/map/widgets/uigraph.h"

#include "app/platform/platformwindow.h"
#include "app/stdext/format.h"
#include "game/map/widgets/widgetthing.h"
#include "graphics/text/bitmapfont.h"
#include "graphics/drawpool/drawhash.h"
#include "graphics/drawpool/drawpoolmanager.h"
#include "graphics/painter/painter.h"

#include <algorithm>

namespace {

const Color LightGrey(192, 192, 192);

// d = b - a is kept; the span is centred on c.
void centreSpan(int& a, int& b, int c)
{
    const int d = b - a;
    a = c - d / 2;
    b = a + d;
}

void centreVertically(Rect& rect, const Rect& on)
{
    centreSpan(rect.y1, rect.y2, on.top() + (on.bottom() - on.top()) / 2);
}

void moveVertically(Rect& rect, int top)
{
    rect.moveTo(Point(rect.left(), top));
}

bool overlaps(const Rect& box, const Rect& other)
{
    return box.right() >= other.left() && box.left() <= other.right() && other.top() <= box.bottom() && other.bottom() >= box.top();
}

// One line strip, drawn when the pool is drawn; every strip shares one
// vertex buffer, which only the main thread touches.
void addLineStrip(DrawPool& pool, std::vector<Point> points, int width, const Color& color)
{
    uint64_t hash = drawhash::combine(static_cast<uint64_t>(width), color.rgba());
    for (const Point& point : points)
        hash = drawhash::combine(hash, drawhash::ofPoint(point));
    pool.addAction(
        [points = std::move(points), width, color] {
            static std::vector<float> vertices;
            vertices.resize(points.size() * 2);
            for (size_t i = 0; i < points.size(); ++i) {
                vertices[2 * i] = static_cast<float>(points[i].x);
                vertices[2 * i + 1] = static_cast<float>(points[i].y);
            }
            g_painter->setColor(color);
            g_painter->drawLine(vertices, static_cast<int>(points.size()), width);
        },
        hash);
}

} // namespace

bool UIGraph::updateInfo(Graph& graph, int mouseX)
{
    if (graph.values.empty())
        return false;
    const Rect rect = getPaddingRect();
    const int x1 = rect.left();
    const int y1 = rect.top();
    const int last = static_cast<int>(graph.values.size()) - 1;
    const float step = static_cast<float>(rect.width()) / static_cast<float>(last > 0 ? last : 1);
    const int index = std::clamp(static_cast<int>(static_cast<float>(mouseX - x1) / step + 0.5f), 0, last);
    if (index == graph.infoIndex)
        return false;
    graph.infoIndex = index;
    const int32_t value = graph.values[static_cast<size_t>(index)];

    const float lineX = static_cast<float>(index) * step + static_cast<float>(x1);
    graph.infoLine = { Point(static_cast<int>(lineX), y1), Point(static_cast<int>(lineX), rect.bottom()) };
    graph.composedInfoText = stdext::format("{} {}", graph.infoText, formatValue(value));

    const auto [low, high] = std::minmax_element(graph.values.begin(), graph.values.end());
    const int64_t span = int64_t{ *high } - *low;
    const float share = static_cast<float>(int64_t{ value } - *low) / static_cast<float>(span == 0 ? 1 : span);
    const float height = static_cast<float>(rect.height());
    const float valueY = static_cast<float>(y1) + height - share * height;

    const Size text = m_font ? m_font->calculateTextRectSize(graph.composedInfoText) : Size(0, 0);
    const int tw = text.width;
    const int th = text.height;
    const int top = static_cast<int>(valueY - static_cast<float>(th + 8) * 0.5f);
    const int bottom = top + th + 7;
    int left = 0;
    int right = 0;
    if (lineX >= static_cast<float>(x1 + (rect.right() - x1) / 2)) {
        right = static_cast<int>(lineX - 10);
        left = right - tw - 23;
    } else {
        left = static_cast<int>(lineX + 10);
        right = left + tw + 23;
    }
    graph.unadjustedInfoRect = graph.infoRect = Rect::fromCorners(left, top, right, bottom);

    const int textTop = top + (th + 7) / 2 - (th - 1) / 2;
    graph.infoTextRect = Rect::fromCorners(right - tw - 3, textTop, right - 4, textTop + th - 1);

    Rect& icon = graph.infoIconRect;
    const int iconWidth = icon.right() - icon.left();
    const int iconHeight = icon.bottom() - icon.top();
    icon.x1 = static_cast<int>(static_cast<float>(left) + static_cast<float>(th + 7 - iconWidth) * 0.5f);
    icon.x2 = icon.x1 + iconWidth;
    icon.y2 = icon.y1 + iconHeight;
    centreVertically(icon, graph.infoRect);

    graph.markerRect.moveTo(Point(static_cast<int>(lineX - 3), static_cast<int>(valueY - 3)));
    const Rect& marker = graph.markerRect;
    Rect& halo = graph.markerBackgroundRect;
    centreSpan(halo.x1, halo.x2, marker.left() + (marker.right() - marker.left()) / 2);
    centreSpan(halo.y1, halo.y2, marker.top() + (marker.bottom() - marker.top()) / 2);
    return true;
}

void UIGraph::arrangeInfoBoxes()
{
    const Rect area = getPaddingRect();
    std::vector<Rect> placed(m_graphs.size());
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        Graph& graph = m_graphs[i];
        Rect& box = graph.infoRect;
        const auto recentre = [&graph, &box] {
            centreVertically(graph.infoTextRect, box);
            centreVertically(graph.infoIconRect, box);
        };
        box = graph.unadjustedInfoRect;
        recentre();
        for (size_t j = 0; j < m_graphs.size(); ++j) {
            if (j == i)
                continue;
            const Rect& other = placed[j];
            if (overlaps(box, other)) {
                moveVertically(box, other.top() - 2 - (box.bottom() - box.top()));
                recentre();
            }
            if (box.top() < area.top()) {
                moveVertically(box, area.top());
                if (overlaps(box, other))
                    moveVertically(box, other.bottom() + 2);
                recentre();
            }
            if (box.bottom() > area.bottom()) {
                moveVertically(box, area.bottom() - (box.bottom() - box.top()));
                recentre();
            }
        }
        placed[i] = box;
    }
}

void UIGraph::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolForeground)
        return;
    widgetthing::drawUnder(*this);
    if (m_needsUpdate && m_rect.isValid())
        updateGraph();
    if (!m_graphs.empty()) {
        drawLines();
        drawLabels();
    }
    widgetthing::drawOver(*this);
}

void UIGraph::drawLines()
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    for (const Graph& graph : m_graphs) {
        if (graph.visible)
            addLineStrip(*pool, graph.points, graph.lineWidth, graph.lineColor);
    }
    if (!m_showInfo || !isHovered())
        return;
    bool changed = false;
    const int mouseX = g_window.getMousePosition().x;
    for (Graph& graph : m_graphs) {
        if (!graph.visible || graph.values.empty())
            continue;
        changed = updateInfo(graph, mouseX) || changed;
        addLineStrip(*pool, { graph.infoLine.first, graph.infoLine.second }, 1, graph.infoLineColor);
    }
    drawInfo(changed);
}

void UIGraph::drawInfo(bool infoChanged)
{
    if (infoChanged)
        arrangeInfoBoxes();
    const auto shown = [](const Graph& graph) { return graph.visible && !graph.values.empty(); };
    for (const Graph& graph : m_graphs) {
        if (!shown(graph))
            continue;
        g_drawPool.addFilledRect(graph.markerBackgroundRect, Color::white);
        g_drawPool.addFilledRect(graph.markerRect, graph.lineColor);
    }
    for (const Graph& graph : m_graphs) {
        if (!shown(graph))
            continue;
        g_drawPool.addFilledRect(graph.infoRect, graph.textBackground);
        g_drawPool.addFilledRect(graph.infoIconRect, graph.lineColor);
        if (m_font)
            m_font->drawText(graph.composedInfoText, graph.infoTextRect, LightGrey, Fw::AlignLeftCenter);
    }
}

void UIGraph::drawLabels()
{
    if (!m_font)
        return;
    const Rect rect = getPaddingRect();
    if (!m_title.empty())
        m_font->drawText(m_title, rect, LightGrey, Fw::AlignTopCenter);
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!m_showLabels || !pool)
        return;
    const int x1 = rect.left();
    const std::pair<const std::string*, int> labels[] = {
        { &m_maxText, rect.top() },
        { &m_minText, rect.bottom() },
        { &m_averageText, rect.top() + (rect.bottom() - rect.top()) / 2 },
    };
    // A dark outline, then a softer one, then the text.
    static const Point strong[] = { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
    static const Point soft[] = { { 0, -1 }, { 0, 1 }, { -1, 0 }, { 1, 0 } };
    const Color strongShade(0, 0, 0, 200);
    const Color softShade(0, 0, 0, 150);
    for (const auto& [text, y] : labels) {
        const Rect area = Rect::fromCorners(x1 - 60, y - 8, x1 + 39, y + 7);
        pool->pushTransformMatrix();
        pool->rotate(static_cast<float>(x1 - 10), static_cast<float>(y), -1.5707964f);
        for (const Point& offset : strong)
            m_font->drawText(*text, area.translated(offset), strongShade, Fw::AlignCenter);
        for (const Point& offset : soft)
            m_font->drawText(*text, area.translated(offset), softShade, Fw::AlignCenter);
        m_font->drawText(*text, area, LightGrey, Fw::AlignCenter);
        pool->popTransformMatrix();
    }
}
