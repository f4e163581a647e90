#include "platform/ui/Symbols.h"

#include <cmath>
#include <map>
#include <numbers>

namespace platform::ui {

namespace {

using Paint = SymbolPart::Paint;
constexpr double kPi = std::numbers::pi;

SymbolPart fill(Path p) { return {std::move(p), Paint::fill, 0}; }
SymbolPart stroke(Path p, double w = 1.8) { return {std::move(p), Paint::stroke, w}; }
SymbolPart cutFill(Path p) { return {std::move(p), Paint::knockoutFill, 0}; }
SymbolPart cutStroke(Path p, double w = 1.8) { return {std::move(p), Paint::knockoutStroke, w}; }

Path poly(std::initializer_list<Point> pts, bool closed = false) {
    Path p;
    bool first = true;
    for (auto pt : pts) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    if (closed) p.close();
    return p;
}
Path circle(double cx, double cy, double r) { return Path().addEllipse({cx - r, cy - r, 2 * r, 2 * r}); }
Path rrect(double x, double y, double w, double h, double r) { return Path().addRoundedRect({x, y, w, h}, r, false); }
Path arc(double cx, double cy, double r, double fromDeg, double toDeg) {
    return Path().addArc({cx, cy}, r, fromDeg * kPi / 180, toDeg * kPi / 180);
}

SymbolDrawing draw(std::vector<SymbolPart> parts, double width = 24) { return {width, 24, std::move(parts)}; }

// The exclamation mark used by the warning and lock symbols.
std::vector<SymbolPart> exclamation(double cx, double top, double bottom, bool cut) {
    Path bar = poly({{cx, top}, {cx, bottom}});
    Path dot = circle(cx, bottom + 3.2, 1.3);
    if (cut) return {cutStroke(bar, 2.2), cutFill(dot)};
    return {stroke(bar, 2.2), fill(dot)};
}

Path lockShackle(double cx, double top, double halfWidth, double bottom) {
    Path p;
    p.moveTo({cx - halfWidth, bottom});
    p.lineTo({cx - halfWidth, top + halfWidth});
    p.addPath(arc(cx, top + halfWidth, halfWidth, 180, 360));
    p.lineTo({cx + halfWidth, bottom});
    return p;
}

Path envelopeFlap() { return poly({{3.5, 7}, {12, 13.5}, {20.5, 7}}); }

Path laptop(double x0, double x1) {
    Path p = rrect(x0 + 2.5, 5, x1 - x0 - 5, 11, 1.5);
    p.addPath(poly({{x0, 18.5}, {x1, 18.5}}));
    return p;
}

Path folderOutline() {
    Path p;
    p.moveTo({3, 7});
    p.lineTo({3, 5.5});
    p.lineTo({9, 5.5});
    p.lineTo({11, 7.5});
    p.lineTo({21, 7.5});
    p.lineTo({21, 18.5});
    p.lineTo({3, 18.5});
    p.close();
    return p;
}

Path gear() {
    Path p;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        double a0 = (i * kPi) / teeth - kPi / (teeth * 2);
        double a1 = a0 + kPi / teeth;
        double r = (i % 2 == 0) ? 9.5 : 7.2;
        Point p0{12 + r * std::cos(a0), 12 + r * std::sin(a0)};
        Point p1{12 + r * std::cos(a1), 12 + r * std::sin(a1)};
        if (i == 0)
            p.moveTo(p0);
        else
            p.lineTo(p0);
        p.lineTo(p1);
    }
    p.close();
    return p;
}

// NOLINTNEXTLINE(readability-function-size): a data table
const std::map<std::string, SymbolDrawing, std::less<>>& table() {
    static const std::map<std::string, SymbolDrawing, std::less<>> symbols = [] {
        std::map<std::string, SymbolDrawing, std::less<>> t;
        // Marks and arrows
        t["chevron.right"] = draw({stroke(poly({{9, 5}, {16, 12}, {9, 19}}), 2.2)}, 24);
        t["chevron.left"] = draw({stroke(poly({{15, 5}, {8, 12}, {15, 19}}), 2.2)}, 24);
        t["chevron.down"] = draw({stroke(poly({{5, 9}, {12, 16}, {19, 9}}), 2.2)});
        t["chevron.up.chevron.down"] = draw({stroke(poly({{7, 9.5}, {12, 4.5}, {17, 9.5}}), 2.2),
                                             stroke(poly({{7, 14.5}, {12, 19.5}, {17, 14.5}}), 2.2)});
        t["checkmark"] = draw({stroke(poly({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}}), 2.4)});
        t["xmark"] = draw({stroke(poly({{6, 6}, {18, 18}}), 2.2), stroke(poly({{18, 6}, {6, 18}}), 2.2)});
        t["plus"] = draw({stroke(poly({{12, 4.5}, {12, 19.5}}), 2.2), stroke(poly({{4.5, 12}, {19.5, 12}}), 2.2)});
        t["minus"] = draw({stroke(poly({{4.5, 12}, {19.5, 12}}), 2.2)});
        t["arrow.up.right"] = draw(
            {stroke(poly({{6, 18}, {18, 6}}), 2.2), stroke(poly({{8.5, 6}, {18, 6}, {18, 15.5}}), 2.2)});
        t["arrow.down.circle"] = draw({stroke(circle(12, 12, 9.2)), stroke(poly({{12, 7}, {12, 16.5}})),
                                       stroke(poly({{8, 12.8}, {12, 16.8}, {16, 12.8}}))});
        t["checkmark.circle.fill"] = draw(
            {fill(circle(12, 12, 10)), cutStroke(poly({{7.2, 12.3}, {10.6, 15.6}, {16.8, 8.8}}), 2.3)});
        t["checkmark.circle"] = draw(
            {stroke(circle(12, 12, 9.2)), stroke(poly({{7.5, 12.3}, {10.6, 15.4}, {16.5, 9}}), 2)});
        t["info.circle"] = draw(
            {stroke(circle(12, 12, 9.2)), stroke(poly({{12, 11}, {12, 17}}), 2), fill(circle(12, 7.6, 1.3))});
        t["square"] = draw({stroke(rrect(4, 4, 16, 16, 3))});
        t["checkmark.square.fill"] = draw(
            {fill(rrect(3, 3, 18, 18, 4)), cutStroke(poly({{7.2, 12.3}, {10.6, 15.6}, {16.8, 8.8}}), 2.3)});
        {
            std::vector<SymbolPart> warning{
                fill(Path().moveTo({12, 2.5}).lineTo({22.5, 20.5}).lineTo({1.5, 20.5}).close())};
            for (auto& p : exclamation(12, 8.5, 13.5, true)) warning.push_back(p);
            t["exclamationmark.triangle.fill"] = draw(std::move(warning));
        }
        t["exclamationmark.triangle"] = [] {
            std::vector<SymbolPart> parts{
                stroke(Path().moveTo({12, 3.5}).lineTo({21.2, 19.8}).lineTo({2.8, 19.8}).close())};
            for (auto& p : exclamation(12, 9, 13.5, false)) parts.push_back(p);
            return draw(std::move(parts));
        }();

        // Locks
        t["lock.fill"] = draw({stroke(lockShackle(12, 2.5, 4.6, 11)), fill(rrect(4.5, 10, 15, 11.5, 2.2))}, 24);
        t["lock"] = draw({stroke(lockShackle(12, 2.5, 4.6, 10.5)), stroke(rrect(5, 10.5, 14, 10.5, 2.2))});
        t["lock.open"] = draw({stroke(lockShackle(17, 2.5, 4, 10.5)), stroke(rrect(3, 10.5, 14, 10.5, 2.2))});
        {
            std::vector<SymbolPart> parts{stroke(lockShackle(10, 2.5, 4.2, 10.5)),
                                          stroke(rrect(3.5, 10.5, 13, 10.5, 2.2))};
            for (auto& p : exclamation(20.5, 5, 14.5, false)) parts.push_back(p);
            t["exclamationmark.lock"] = draw(std::move(parts));
        }

        // Things
        t["folder"] = draw({stroke(folderOutline())});
        t["folder.fill"] = draw({fill(folderOutline())});
        t["doc.text"] = draw(
            {stroke(Path().moveTo({6, 3}).lineTo({14, 3}).lineTo({19, 8}).lineTo({19, 21}).lineTo({6, 21}).close()),
             stroke(poly({{14, 3}, {14, 8}, {19, 8}})), stroke(poly({{9, 12.5}, {16, 12.5}}), 1.5),
             stroke(poly({{9, 16}, {16, 16}}), 1.5)});
        t["doc"] = draw(
            {stroke(Path().moveTo({6, 3}).lineTo({14, 3}).lineTo({19, 8}).lineTo({19, 21}).lineTo({6, 21}).close()),
             stroke(poly({{14, 3}, {14, 8}, {19, 8}}))});
        t["envelope"] = draw({stroke(rrect(3, 5.5, 18, 13, 2)), stroke(envelopeFlap())});
        t["envelope.fill"] = draw({fill(rrect(3, 5.5, 18, 13, 2)), cutStroke(envelopeFlap(), 1.6)});
        t["camera"] = draw({stroke(Path()
                                       .moveTo({3, 8.5})
                                       .lineTo({7.5, 8.5})
                                       .lineTo({9, 6})
                                       .lineTo({15, 6})
                                       .lineTo({16.5, 8.5})
                                       .lineTo({21, 8.5})
                                       .lineTo({21, 19})
                                       .lineTo({3, 19})
                                       .close()),
                            stroke(circle(12, 13.5, 3.6))});
        t["camera.fill"] = draw({fill(Path()
                                          .moveTo({3, 8.5})
                                          .lineTo({7.5, 8.5})
                                          .lineTo({9, 6})
                                          .lineTo({15, 6})
                                          .lineTo({16.5, 8.5})
                                          .lineTo({21, 8.5})
                                          .lineTo({21, 19})
                                          .lineTo({3, 19})
                                          .close()),
                                 cutFill(circle(12, 13.5, 3.4))});
        t["video"] = draw({stroke(rrect(2.5, 6.5, 13, 11, 2.2)),
                           stroke(poly({{15.5, 10.5}, {21.5, 7.5}, {21.5, 16.5}, {15.5, 13.5}}, true))});
        t["video.fill"] = draw({fill(rrect(2.5, 6.5, 13, 11, 2.2)),
                                fill(poly({{16.5, 10.5}, {21.5, 7.5}, {21.5, 16.5}, {16.5, 13.5}}, true))});
        t["play.fill"] = draw({fill(Path().moveTo({7, 4}).lineTo({20, 12}).lineTo({7, 20}).close())});
        t["gearshape"] = draw({stroke(gear(), 1.6), stroke(circle(12, 12, 3.2), 1.6)});
        t["globe"] = draw({stroke(circle(12, 12, 9.2)), stroke(Path().addEllipse({8, 2.8, 8, 18.4}), 1.4),
                           stroke(poly({{2.8, 12}, {21.2, 12}}), 1.4), stroke(poly({{4.5, 7}, {19.5, 7}}), 1.2),
                           stroke(poly({{4.5, 17}, {19.5, 17}}), 1.2)});
        t["iphone"] = draw({stroke(rrect(6.5, 2.5, 11, 19, 2.5)), stroke(poly({{10.5, 5}, {13.5, 5}}), 1.5)});
        t["laptopcomputer"] = draw({stroke(laptop(1.5, 22.5))});
        t["laptopcomputer.and.iphone"] = draw({stroke(laptop(0.8, 18)), stroke(rrect(17.5, 8, 6, 11.5, 1.5), 1.5)});
        t["person.crop.circle"] = draw(
            {stroke(circle(12, 12, 9.2)), stroke(circle(12, 9.5, 3.4)),
             stroke(Path().moveTo({5.8, 18.3}).cubicTo({7.5, 15.2}, {16.5, 15.2}, {18.2, 18.3}))});
        t["person.fill"] = draw({fill(circle(12, 7.5, 4.2)),
                                 fill(Path().moveTo({3.5, 21}).cubicTo({4, 13}, {20, 13}, {20.5, 21}).close())});
        {
            Path bell;
            bell.moveTo({5, 17});
            bell.lineTo({6.3, 15});
            bell.lineTo({6.3, 10.5});
            bell.cubicTo({6.3, 7}, {8.7, 4.5}, {12, 4.5});
            bell.cubicTo({15.3, 4.5}, {17.7, 7}, {17.7, 10.5});
            bell.lineTo({17.7, 15});
            bell.lineTo({19, 17});
            bell.close();
            Path clapper = Path().addArc({12, 18.5}, 2.3, 0, kPi);
            t["bell"] = draw({stroke(bell), stroke(clapper)});
            t["bell.fill"] = draw({fill(bell), stroke(clapper)});
            t["bell.slash"] = draw({stroke(bell), stroke(clapper), cutStroke(poly({{3, 3.5}, {21, 21.5}}), 3.6),
                                    stroke(poly({{3.5, 3.5}, {20.5, 20.5}}), 1.8)});
        }
        t["building.2.fill"] = draw({fill(rrect(3, 6, 9, 15.5, 1)), fill(rrect(13, 2.5, 8, 19, 1)),
                                     cutFill(rrect(5.3, 9, 1.8, 1.8, 0.3)), cutFill(rrect(8, 9, 1.8, 1.8, 0.3)),
                                     cutFill(rrect(5.3, 13, 1.8, 1.8, 0.3)), cutFill(rrect(8, 13, 1.8, 1.8, 0.3)),
                                     cutFill(rrect(15.2, 6, 1.6, 1.8, 0.3)), cutFill(rrect(17.8, 6, 1.6, 1.8, 0.3)),
                                     cutFill(rrect(15.2, 10, 1.6, 1.8, 0.3)), cutFill(rrect(17.8, 10, 1.6, 1.8, 0.3)),
                                     cutFill(rrect(15.2, 14, 1.6, 1.8, 0.3)), cutFill(rrect(17.8, 14, 1.6, 1.8, 0.3))});
        t["power"] = draw({stroke(Path().addArc({12, 13}, 7.5, -kPi / 2 + 0.75, 3 * kPi / 2 - 0.75)),
                           stroke(poly({{12, 3}, {12, 11.5}}))});
        t["rectangle.portrait"] = draw({stroke(rrect(6, 3, 12, 18, 2.2))});
        t["dot.radiowaves.left.and.right"] = draw(
            {fill(circle(12, 12, 2.2)), stroke(arc(12, 12, 5.5, -45, 45), 1.8), stroke(arc(12, 12, 5.5, 135, 225), 1.8),
             stroke(arc(12, 12, 9.5, -45, 45), 1.8), stroke(arc(12, 12, 9.5, 135, 225), 1.8)});
        t["trash"] = draw({stroke(poly({{4, 6.5}, {20, 6.5}})),
                           stroke(poly({{9.5, 6.5}, {9.5, 3.8}, {14.5, 3.8}, {14.5, 6.5}})),
                           stroke(poly({{6, 6.5}, {7, 21}, {17, 21}, {18, 6.5}}))});
        t["magnifyingglass"] = draw({stroke(circle(10, 10, 6.5), 2), stroke(poly({{14.8, 14.8}, {20.5, 20.5}}), 2.4)});
        t["questionmark.square"] = draw({stroke(rrect(3.5, 3.5, 17, 17, 3)),
                                         stroke(Path()
                                                    .moveTo({9.3, 9.6})
                                                    .cubicTo({9.3, 5.8}, {15, 5.8}, {15, 9.4})
                                                    .cubicTo({15, 11.6}, {12, 11.8}, {12, 14}),
                                                1.8),
                                         fill(circle(12, 17, 1.2))});
        return t;
    }();
    return symbols;
}

}  // namespace

bool hasSymbol(std::string_view name) { return table().count(name) != 0; }

const SymbolDrawing& symbolDrawing(std::string_view name) {
    const auto& t = table();
    auto it = t.find(name);
    if (it != t.end()) return it->second;
    return t.find(std::string_view("questionmark.square"))->second;
}

std::vector<std::string> symbolNames() {
    std::vector<std::string> names;
    for (const auto& [name, _] : table()) names.push_back(name);
    return names;
}

Size symbolSize(std::string_view name, double pointSize) {
    const auto& d = symbolDrawing(name);
    double height = pointSize * 1.2;
    return {height * d.width / d.height, height};
}

double symbolStrokeFactor(FontWeight weight) {
    switch (weight) {
        case FontWeight::ultraLight: return 0.5;
        case FontWeight::thin: return 0.65;
        case FontWeight::light: return 0.8;
        case FontWeight::regular: return 1.0;
        case FontWeight::medium: return 1.1;
        case FontWeight::semibold: return 1.22;
        case FontWeight::bold: return 1.38;
        case FontWeight::heavy: return 1.55;
        case FontWeight::black: return 1.7;
    }
    return 1.0;
}

}  // namespace platform::ui
