#pragma once

#include "app/const.h"
#include "app/util/point.h"
#include "app/util/size.h"

#include <algorithm>
#include <cstdint>

// A rectangle kept as two inclusive corners: width = x2 - x1 + 1. Nothing
// keeps x1 <= x2; zero and negative extents are ordinary values.
template<typename T>
class TRect
{
public:
    constexpr TRect() = default;
    constexpr TRect(T x, T y, T width, T height) : x1(x), y1(y), x2(x + width - 1), y2(y + height - 1) {}
    constexpr TRect(const TPoint<T>& topLeft, const TSize<T>& size)
        : TRect(topLeft.x, topLeft.y, size.width, size.height)
    {
    }
    constexpr TRect(const TPoint<T>& topLeft, const TPoint<T>& bottomRight)
        : x1(topLeft.x), y1(topLeft.y), x2(bottomRight.x), y2(bottomRight.y)
    {
    }

    static constexpr TRect fromCorners(T left, T top, T right, T bottom)
    {
        return TRect(TPoint<T>(left, top), TPoint<T>(right, bottom));
    }

    constexpr T left() const { return x1; }
    constexpr T top() const { return y1; }
    constexpr T right() const { return x2; }
    constexpr T bottom() const { return y2; }
    constexpr T x() const { return x1; }
    constexpr T y() const { return y1; }
    constexpr T width() const { return x2 - x1 + 1; }
    constexpr T height() const { return y2 - y1 + 1; }

    constexpr TPoint<T> topLeft() const { return { x1, y1 }; }
    constexpr TPoint<T> topRight() const { return { x2, y1 }; }
    constexpr TPoint<T> bottomLeft() const { return { x1, y2 }; }
    constexpr TPoint<T> bottomRight() const { return { x2, y2 }; }
    constexpr TSize<T> size() const { return { width(), height() }; }
    constexpr TPoint<T> center() const { return { (x1 + x2) / 2, (y1 + y2) / 2 }; }

    constexpr bool isNull() const { return x2 == x1 - 1 && y2 == y1 - 1; }
    constexpr bool isValid() const { return x1 <= x2 && y1 <= y2; }

    constexpr void setWidth(T width) { x2 = x1 + width - 1; }
    constexpr void setHeight(T height) { y2 = y1 + height - 1; }
    constexpr void resize(const TSize<T>& size)
    {
        setWidth(size.width);
        setHeight(size.height);
    }

    constexpr void moveTo(const TPoint<T>& topLeft)
    {
        x2 += topLeft.x - x1;
        y2 += topLeft.y - y1;
        x1 = topLeft.x;
        y1 = topLeft.y;
    }

    constexpr void translate(const TPoint<T>& offset)
    {
        x1 += offset.x;
        x2 += offset.x;
        y1 += offset.y;
        y2 += offset.y;
    }

    constexpr TRect translated(const TPoint<T>& offset) const
    {
        TRect moved = *this;
        moved.translate(offset);
        return moved;
    }

    // With an even width the extra column lies right of p, with an even
    // height the extra row below it.
    constexpr void moveCenter(const TPoint<T>& p) { moveTo({ p.x - (x2 - x1) / 2, p.y - (y2 - y1) / 2 }); }

    constexpr bool contains(const TPoint<T>& p) const { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; }

    constexpr bool intersects(const TRect& r) const
    {
        return r.x2 >= x1 && x2 >= r.x1 && r.y2 >= y1 && y2 >= r.y1;
    }

    constexpr TRect intersection(const TRect& r) const
    {
        if (!intersects(r))
            return {};
        return fromCorners(std::max(x1, r.x1), std::max(y1, r.y1), std::min(x2, r.x2), std::min(y2, r.y2));
    }

    constexpr void alignIn(const TRect& r, Fw::AlignmentFlag align)
    {
        const T w1 = x2 - x1;
        const T h1 = y2 - y1;
        const T cx = (r.x1 + r.x2) / 2 - w1 / 2;
        const T cy = (r.y1 + r.y2) / 2 - h1 / 2;
        T nx;
        T ny;
        switch (align) {
            case Fw::AlignNone:
            case Fw::AlignCenter: nx = cx, ny = cy; break;
            case Fw::AlignTopLeft: nx = r.x1, ny = r.y1; break;
            case Fw::AlignTopRight: nx = r.x2 - w1, ny = r.y1; break;
            case Fw::AlignBottomLeft: nx = r.x1, ny = r.y2 - h1; break;
            case Fw::AlignBottomRight: nx = r.x2 - w1, ny = r.y2 - h1; break;
            case Fw::AlignTopCenter: nx = cx, ny = r.y1; break;
            case Fw::AlignBottomCenter: nx = cx, ny = r.y2 - h1; break;
            case Fw::AlignLeftCenter: nx = r.x1, ny = cy; break;
            case Fw::AlignRightCenter: nx = r.x2 - w1, ny = cy; break;
            default: return;
        }
        x1 = nx;
        y1 = ny;
        x2 = nx + w1;
        y2 = ny + h1;
    }

    // Moves into bounds keeping the extent. Left and top are handled last,
    // so a rectangle larger than bounds sticks out right and below.
    constexpr TRect& fitInside(const TRect& bounds)
    {
        if (isNull() || bounds.isNull())
            return *this;
        if (x2 > bounds.x2) {
            x1 += bounds.x2 - x2;
            x2 = bounds.x2;
        }
        if (y2 > bounds.y2) {
            y1 += bounds.y2 - y2;
            y2 = bounds.y2;
        }
        if (x1 < bounds.x1) {
            x2 += bounds.x1 - x1;
            x1 = bounds.x1;
        }
        if (y1 < bounds.y1) {
            y2 += bounds.y1 - y1;
            y1 = bounds.y1;
        }
        return *this;
    }

    constexpr bool operator==(const TRect& other) const = default;

    T x1{ 0 };
    T y1{ 0 };
    T x2{ -1 };
    T y2{ -1 };
};

using Rect = TRect<int32_t>;
