#include "platform/ui/Path.h"

#include <cmath>
#include <numbers>

namespace platform::ui {

namespace {
constexpr double kPi = std::numbers::pi;
// Cubic control distance that best approximates a quarter circle.
constexpr double kArc = 0.5522847498;
}  // namespace

Path& Path::moveTo(Point p) {
    elements_.push_back({Op::move, {p, {}, {}}});
    return *this;
}
Path& Path::lineTo(Point p) {
    elements_.push_back({Op::line, {p, {}, {}}});
    return *this;
}
Path& Path::quadTo(Point c, Point to) {
    elements_.push_back({Op::quad, {c, to, {}}});
    return *this;
}
Path& Path::cubicTo(Point c1, Point c2, Point to) {
    elements_.push_back({Op::cubic, {c1, c2, to}});
    return *this;
}
Path& Path::close() {
    elements_.push_back({Op::close, {}});
    return *this;
}

Path& Path::addRect(Rect r) {
    return moveTo({r.minX(), r.minY()})
        .lineTo({r.maxX(), r.minY()})
        .lineTo({r.maxX(), r.maxY()})
        .lineTo({r.minX(), r.maxY()})
        .close();
}

Path& Path::addEllipse(Rect r) {
    double cx = r.midX(), cy = r.midY(), rx = r.width / 2, ry = r.height / 2;
    double kx = rx * kArc, ky = ry * kArc;
    moveTo({cx + rx, cy});
    cubicTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    cubicTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    cubicTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    cubicTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    return close();
}

Path& Path::addRoundedRect(Rect r, double radius, bool continuous) {
    double rad = std::max(0.0, std::min(radius, std::min(r.width, r.height) / 2));
    if (rad <= 0) return addRect(r);
    // A continuous corner starts its bend earlier and eases into the straight edge; its reach is limited
    // by the side length, so a capsule stays a capsule.
    double reach = continuous ? std::min(rad * 1.28, std::min(r.width, r.height) / 2) : rad;
    double k = continuous ? 0.64 : kArc;  // control distance as a share of the reach
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    double c = reach * (1 - k);
    moveTo({x0 + reach, y0});
    lineTo({x1 - reach, y0});
    cubicTo({x1 - c, y0}, {x1, y0 + c}, {x1, y0 + reach});
    lineTo({x1, y1 - reach});
    cubicTo({x1, y1 - c}, {x1 - c, y1}, {x1 - reach, y1});
    lineTo({x0 + reach, y1});
    cubicTo({x0 + c, y1}, {x0, y1 - c}, {x0, y1 - reach});
    lineTo({x0, y0 + reach});
    cubicTo({x0, y0 + c}, {x0 + c, y0}, {x0 + reach, y0});
    return close();
}

Path& Path::addArc(Point center, double radius, double startAngle, double endAngle) {
    double sweep = endAngle - startAngle;
    int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    double step = sweep / segments;
    double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    auto at = [&](double a) { return Point{center.x + radius * std::cos(a), center.y + radius * std::sin(a)}; };
    moveTo(at(startAngle));
    for (int i = 0; i < segments; ++i) {
        double a0 = startAngle + step * i, a1 = a0 + step;
        Point p0 = at(a0), p1 = at(a1);
        Point c1{p0.x - k * std::sin(a0), p0.y + k * std::cos(a0)};
        Point c2{p1.x + k * std::sin(a1), p1.y - k * std::cos(a1)};
        cubicTo(c1, c2, p1);
    }
    return *this;
}

Path& Path::addPath(const Path& other) {
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    return *this;
}

Path Path::transformed(Point origin, double sx, double sy) const {
    Path out;
    out.elements_ = elements_;
    for (auto& e : out.elements_)
        for (auto& p : e.p) p = {origin.x + p.x * sx, origin.y + p.y * sy};
    return out;
}

Rect Path::bounds() const {
    if (elements_.empty()) return {};
    double x0 = infinity, y0 = infinity, x1 = -infinity, y1 = -infinity;
    for (const auto& e : elements_) {
        int n = e.op == Op::close ? 0 : e.op == Op::quad ? 2 : e.op == Op::cubic ? 3 : 1;
        for (int i = 0; i < n; ++i) {
            x0 = std::min(x0, e.p[i].x);
            y0 = std::min(y0, e.p[i].y);
            x1 = std::max(x1, e.p[i].x);
            y1 = std::max(y1, e.p[i].y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Path Shape::path(Rect in) const {
    Path p;
    switch (kind) {
        case Kind::rectangle: p.addRect(in); break;
        case Kind::roundedRectangle: p.addRoundedRect(in, cornerRadius, continuous); break;
        case Kind::capsule: p.addRoundedRect(in, std::min(in.width, in.height) / 2, false); break;
        case Kind::circle: {
            double d = std::min(in.width, in.height);
            Rect square{in.midX() - d / 2, in.midY() - d / 2, d, d};
            if (isTrimmed())
                p.addArc({square.midX(), square.midY()}, d / 2, 2 * kPi * trimFrom, 2 * kPi * trimTo);
            else
                p.addEllipse(square);
            break;
        }
        case Kind::ellipse: p.addEllipse(in); break;
        case Kind::custom:
            if (custom) p = custom(in);
            break;
    }
    return p;
}

}  // namespace platform::ui
