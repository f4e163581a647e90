#pragma once
// Outlines to fill or stroke: the shapes of the view tree and the drawings of the icon set.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class Path {
public:
    enum class Op : std::uint8_t { move, line, quad, cubic, close };
    struct Element {
        Op op;
        Point p[3];
    };

    Path& moveTo(Point p);
    Path& lineTo(Point p);
    Path& quadTo(Point control, Point to);
    Path& cubicTo(Point c1, Point c2, Point to);
    Path& close();

    Path& addRect(Rect r);
    Path& addEllipse(Rect r);
    /// A rounded rectangle; `continuous` draws the smoother corners that blend into the straight edges.
    Path& addRoundedRect(Rect r, double radius, bool continuous = true);
    /// An arc around `center`; angles in radians, 0 pointing right, growing clockwise on screen.
    Path& addArc(Point center, double radius, double startAngle, double endAngle);
    Path& addPath(const Path& other);

    /// The same path moved and scaled: every point p becomes (origin + p * scale).
    Path transformed(Point origin, double scaleX, double scaleY) const;
    /// Smallest rectangle holding every point and control point.
    Rect bounds() const;

    const std::vector<Element>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }
    bool operator==(const Path&) const = default;

private:
    std::vector<Element> elements_;
};

inline bool operator==(const Path::Element& a, const Path::Element& b) {
    return a.op == b.op && a.p[0] == b.p[0] && a.p[1] == b.p[1] && a.p[2] == b.p[2];
}

enum class LineCap : std::uint8_t { butt, round, square };
enum class LineJoin : std::uint8_t { miter, round, bevel };

struct StrokeStyle {
    double lineWidth = 1;
    LineCap lineCap = LineCap::butt;
    LineJoin lineJoin = LineJoin::miter;
    double miterLimit = 10;
    bool operator==(const StrokeStyle&) const = default;
};

/// A shape: draws itself into any rectangle it is given.
struct Shape {
    enum class Kind : std::uint8_t { rectangle, roundedRectangle, capsule, circle, ellipse, custom };
    Kind kind = Kind::rectangle;
    double cornerRadius = 0;
    bool continuous = true;
    /// Only the part of the outline from `trimFrom` to `trimTo` (0 to 1) is drawn; for circles the outline
    /// starts at the rightmost point and runs clockwise.
    double trimFrom = 0;
    double trimTo = 1;
    /// The outline of a custom shape for a rectangle.
    std::function<Path(Rect)> custom = {};

    Path path(Rect in) const;
    bool isTrimmed() const { return trimFrom > 0 || trimTo < 1; }
    bool operator==(const Shape& o) const {
        return kind == o.kind && cornerRadius == o.cornerRadius && continuous == o.continuous &&
               trimFrom == o.trimFrom && trimTo == o.trimTo && (kind != Kind::custom);
    }
};

}  // namespace platform::ui
