#include "platform/host/Painter.h"

#include <QImage>
#include <QPainterPath>

#include <cmath>
#include <numbers>

#include "platform/host/ImageCache.h"
#include "platform/host/PaintRecord.h"
#include "platform/host/QtConvert.h"
#include "platform/host/QtTextMeasurer.h"
#include "platform/ui/Symbols.h"

namespace platform::host {

using namespace platform::ui;

namespace {

/// Where pixel (x, y) of a `width`-wide picture lies in a row-by-row buffer, counted in the buffer's size type.
std::size_t cellOf(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

/// A blurred copy of an image's alpha, tinted: a shadow. Three box blurs approximate a Gaussian. The sums are
/// whole numbers, so that a pixel comes out the same whatever part of the picture around it is blurred with it.
QImage shadowOf(const QImage& source, const QColor& color, double radius) {
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int w = img.width(), h = img.height();
    std::vector<std::int64_t> a(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)), tmp(a.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) a[cellOf(x, y, w)] = qAlpha(line[x]);
    }
    // Box width for three passes with the given sigma (radius / 2).
    double sigma = std::max(0.5, radius / 2 * img.devicePixelRatio());
    int r = std::max(1, static_cast<int>(std::round(std::sqrt(12 * sigma * sigma / 3 + 1) / 2)));
    // Each pass sums 2r + 1 values without dividing: the six passes' divisor is taken once at the end.
    auto pass = [&](bool horizontal) {
        int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            std::int64_t sum = 0;
            auto at = [&](int i) -> std::int64_t& { return horizontal ? a[cellOf(i, j, w)] : a[cellOf(j, i, w)]; };
            auto out = [&](int i) -> std::int64_t& { return horizontal ? tmp[cellOf(i, j, w)] : tmp[cellOf(j, i, w)]; };
            for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? at(i) : 0;
            for (int i = 0; i < n; ++i) {
                out(i) = sum;
                int add = i + r + 1, drop = i - r;
                sum += (add < n ? at(add) : 0) - (drop >= 0 ? at(drop) : 0);
            }
        }
        a.swap(tmp);
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
    const double whole = 255.0 * std::pow(2 * r + 1, 6);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(img.devicePixelRatio());
    auto red = static_cast<float>(color.redF()), green = static_cast<float>(color.greenF()),
         blue = static_cast<float>(color.blueF()), strength = static_cast<float>(color.alphaF());
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const auto level = static_cast<float>(static_cast<double>(a[cellOf(x, y, w)]) / whole);
            float alpha = std::clamp(level, 0.f, 1.f) * strength * 255.f;
            auto c = [alpha](float v) { return static_cast<int>(std::lround(v * alpha)); };
            line[x] = qRgba(c(red), c(green), c(blue), static_cast<int>(std::lround(alpha)));
        }
    }
    return out;
}

class TreePainter {
public:
    TreePainter(QPainter& p, const PaintOptions& o) : p_(p), o_(o), clipped_(p.hasClipping()) {}

    void paint(const Node& n) {
        std::optional<AnimatedValues> moving = o_.animation ? o_.animation(n) : std::nullopt;
        if (moving && !moved_ && (std::abs(moving->dx) > 0.01 || std::abs(moving->dy) > 0.01)) {
            // Its frame is on its way: draw the subtree where it is now (its children move along with it).
            p_.save();
            p_.translate(moving->dx, moving->dy);
            moved_ = true;
            paintHere(n, moving);
            moved_ = false;
            p_.restore();
            return;
        }
        paintHere(n, moving);
    }

    void paintHere(const Node& n, const std::optional<AnimatedValues>& moving) {
        ColorScheme scheme = n.env ? n.env->colorScheme : ColorScheme::light;
        if (outsideClip(ownArea(n))) return;
        switch (n.kind) {
            case NodeKind::hidden:
            case NodeKind::textField:
            case NodeKind::native:
            case NodeKind::empty:
            case NodeKind::spacer: return;
            case NodeKind::text: return text(n, scheme);
            case NodeKind::image: return image(n);
            case NodeKind::symbol: return symbol(n, scheme);
            case NodeKind::shape: return shape(n, scheme);
            case NodeKind::divider: p_.fillRect(toQRect(n.frame), toQColor(Color::separator, scheme)); return;
            case NodeKind::progress: return progress(n, scheme);
            case NodeKind::scroll:
                if (o_.drawScrollContent) {
                    p_.save();
                    p_.setClipRect(toQRect(n.frame), Qt::IntersectClip);
                    children(n);
                    p_.restore();
                }
                return;
            case NodeKind::layer: {
                const auto& l = n.as<LayerData>();
                if (l.behind) {
                    paint(*n.children[1]);
                    paint(*n.children[0]);
                } else {
                    paint(*n.children[0]);
                    paint(*n.children[1]);
                }
                return;
            }
            case NodeKind::clip: {
                p_.save();
                p_.setClipPath(toQPath(n.as<ClipData>().shape.path(n.frame)), Qt::IntersectClip);
                children(n);
                p_.restore();
                return;
            }
            case NodeKind::opacity: {
                p_.save();
                p_.setOpacity(p_.opacity() *
                              (moving && moving->opacity ? *moving->opacity : n.as<OpacityData>().value));
                children(n);
                p_.restore();
                return;
            }
            case NodeKind::transform: {
                const auto& t = n.as<TransformData>();
                double rotation = moving && moving->rotation ? *moving->rotation : t.rotationDegrees;
                double scale = moving && moving->scale ? *moving->scale : t.scale;
                p_.save();
                p_.translate(n.frame.midX(), n.frame.midY());
                p_.rotate(rotation);
                p_.scale(scale, scale);
                p_.translate(-n.frame.midX(), -n.frame.midY());
                children(n);
                p_.restore();
                return;
            }
            case NodeKind::shadow: return shadow(n, scheme);
            case NodeKind::fits:
                if (const Node* variant = n.shownVariant()) paint(*variant);
                return;
            case NodeKind::button:
            case NodeKind::menu: {
                bool down = o_.isPressed && o_.isPressed(n.identity);
                p_.save();
                if (down) p_.setOpacity(p_.opacity() * 0.65);
                if (!n.isEnabled() && n.env->buttonStyle == ButtonStyle::automatic) p_.setOpacity(p_.opacity() * 0.6);
                children(n);
                p_.restore();
                return;
            }
            default: children(n);
        }
    }

private:
    void children(const Node& n) {
        for (const auto& c : n.children) paint(*c);
    }

    /// Laying out a text, outlining a symbol or blurring a shadow costs the same whether it shows or not:
    /// what falls wholly outside the area being painted again is left out.
    bool outsideClip(const QRectF& area) const {
        return clipped_ && !area.isEmpty() && !area.intersects(p_.clipBoundingRect());
    }

    void text(const Node& n, ColorScheme scheme) {
        const auto& d = n.as<TextData>();
        if (d.text.empty()) return;
        // Laid out at the width it was given: the lines are the ones measured, aligned in the frame.
        double width = n.frame.width + 0.5;
        auto lines = layOutText(d, width, d.drawScale);
        QRectF bounds = toQRect(n.frame);
        p_.save();
        p_.setPen(QPen(toQBrush(d.style, scheme, bounds), 1));
        QFont font = toQFont(d.font, d.drawScale, d.tracking);
        font.setUnderline(d.underline);
        for (int i = 0; i < lines.lines; ++i) {
            QTextLine line = lines.layout->lineAt(i);
            if (lines.cut && i == lines.lines - 1) {
                p_.setFont(font);
                double w = QFontMetricsF(font).horizontalAdvance(lines.lastLine);
                double x = n.frame.x + offsetFor(d.alignment, n.frame.width, w);
                p_.drawText(QPointF(x, n.frame.y + line.y() + line.ascent()), lines.lastLine);
                continue;
            }
            line.draw(&p_, QPointF(n.frame.x, n.frame.y));
        }
        if (d.underline) {
            // QTextLayout draws with its own font; underline each drawn line by hand.
            QFontMetricsF fm(font);
            for (int i = 0; i < lines.lines; ++i) {
                QTextLine line = lines.layout->lineAt(i);
                double y = n.frame.y + line.y() + line.ascent() + fm.underlinePos();
                double x = n.frame.x + line.x();
                p_.drawLine(QPointF(x, y), QPointF(x + line.naturalTextWidth(), y));
            }
        }
        p_.restore();
    }

    static double offsetFor(TextAlignment a, double frameWidth, double lineWidth) {
        if (a == TextAlignment::center) return (frameWidth - lineWidth) / 2;
        if (a == TextAlignment::trailing) return frameWidth - lineWidth;
        return 0;
    }

    void image(const Node& n) {
        const auto& d = n.as<ImageData>();
        if (!d.bitmap) return;
        p_.save();
        p_.setRenderHint(QPainter::SmoothPixmapTransform);
        p_.drawImage(toQRect(n.frame), ImageCache::shared().imageOf(d.bitmap));
        p_.restore();
    }

    void symbol(const Node& n, ColorScheme scheme) {
        const auto& d = n.as<SymbolData>();
        const auto& drawing = symbolDrawing(d.name);
        QRectF box = toQRect(n.frame);
        double scale = std::min(box.width() / drawing.width, box.height() / drawing.height);
        QPointF origin(box.center().x() - drawing.width * scale / 2, box.center().y() - drawing.height * scale / 2);
        double weight = symbolStrokeFactor(d.font.weight);
        // One outline for the whole symbol: strokes become outlines, cut-outs are subtracted from what
        // came before them.
        QPainterPath ink;
        ink.setFillRule(Qt::WindingFill);
        for (const auto& part : drawing.parts) {
            QPainterPath path = toQPath(part.path);
            bool stroked = part.paint == SymbolPart::Paint::stroke || part.paint == SymbolPart::Paint::knockoutStroke;
            if (stroked) {
                QPainterPathStroker stroker;
                stroker.setWidth(part.lineWidth * weight);
                stroker.setCapStyle(Qt::RoundCap);
                stroker.setJoinStyle(Qt::RoundJoin);
                path = stroker.createStroke(path);
            }
            bool cut = part.paint == SymbolPart::Paint::knockoutFill || part.paint == SymbolPart::Paint::knockoutStroke;
            ink = cut ? ink.subtracted(path) : ink.united(path);
        }
        QTransform t;
        t.translate(origin.x(), origin.y());
        t.scale(scale, scale);
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing);
        p_.fillPath(t.map(ink), toQBrush(d.style, scheme, box));
        p_.restore();
    }

    void shape(const Node& n, ColorScheme scheme) {
        const auto& d = n.as<ShapeData>();
        QRectF bounds = toQRect(n.frame);
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing);
        if (d.fill) p_.fillPath(toQPath(d.shape.path(n.frame)), toQBrush(*d.fill, scheme, bounds));
        if (d.stroke) {
            double w = d.strokeStyle.lineWidth;
            Rect r = d.strokeInside ? n.frame.insetBy(w / 2) : n.frame;
            Shape s = d.shape;
            if (d.strokeInside && s.kind == Shape::Kind::roundedRectangle)
                s.cornerRadius = std::max(0.0, s.cornerRadius - w / 2);
            QPen pen(toQBrush(*d.stroke, scheme, bounds), w);
            pen.setCapStyle(d.strokeStyle.lineCap == LineCap::round    ? Qt::RoundCap
                            : d.strokeStyle.lineCap == LineCap::square ? Qt::SquareCap
                                                                       : Qt::FlatCap);
            pen.setJoinStyle(d.strokeStyle.lineJoin == LineJoin::round   ? Qt::RoundJoin
                             : d.strokeStyle.lineJoin == LineJoin::bevel ? Qt::BevelJoin
                                                                         : Qt::MiterJoin);
            pen.setMiterLimit(d.strokeStyle.miterLimit);
            p_.strokePath(toQPath(s.path(r)), pen);
        }
        p_.restore();
    }

    void progress(const Node& n, ColorScheme scheme) {
        const auto& d = n.as<ProgressData>();
        QRectF r = toQRect(n.frame);
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing);
        QColor tint = toQColor(n.env->tint, scheme);
        bool linear = d.style == ProgressStyle::linear || (d.style == ProgressStyle::automatic && d.fraction);
        if (linear) {
            QRectF track(r.left(), r.center().y() - 2, r.width(), 4);
            p_.setPen(Qt::NoPen);
            p_.setBrush(toQColor(Color::separator, scheme));
            p_.drawRoundedRect(track, 2, 2);
            p_.setBrush(tint);
            p_.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * d.fraction.value_or(0.3), 4), 2, 2);
        } else {
            // A spinner of twelve spokes fading around.
            double side = std::min(r.width(), r.height());
            QColor spoke = toQColor(Color::primary, scheme);
            p_.translate(r.center());
            for (int i = 0; i < 12; ++i) {
                spoke.setAlphaF(0.15f + 0.7f * static_cast<float>(i) / 11.f);
                p_.setPen(QPen(spoke, side * 0.09, Qt::SolidLine, Qt::RoundCap));
                p_.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
                p_.rotate(30);
            }
        }
        p_.restore();
    }

    void shadow(const Node& n, ColorScheme scheme) {
        const auto& s = n.as<ShadowData>();
        QColor color = toQColor(s.color, scheme);
        if (color.alphaF() > 0 && s.radius >= 0) {
            // Drawn at one pixel per point whatever the device: a blur needs no more, and costs a quarter.
            double pad = s.radius * 2 + 2;
            QRectF area = toQRect(n.frame).adjusted(-pad, -pad, pad, pad);
            if (outsideClip(area.translated(s.x, s.y))) return children(n);
            if (clipped_) {
                // Only the parts the painting shows, with as much around them as the blur reaches (less than the
                // pad), on the whole layer's pixel grid: a changed word in a card blurs no more than its own
                // surroundings.
                const QRectF reach = area.translated(s.x, s.y);
                QRectF shown;
                for (const QRect& r : p_.clipRegion())
                    if (reach.intersects(r)) shown |= QRectF(r);
                if (shown.isEmpty()) return children(n);
                shown = shown.translated(-s.x, -s.y).adjusted(-pad, -pad, pad, pad);
                shown = QRectF(area.topLeft() + QPointF(std::floor(shown.left() - area.left()),
                                                        std::floor(shown.top() - area.top())),
                               QSizeF(std::ceil(shown.width()) + 1, std::ceil(shown.height()) + 1));
                area &= shown;
                if (area.isEmpty()) return children(n);
            }
            QImage layer(area.size().toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            {
                QPainter lp(&layer);
                lp.setRenderHint(QPainter::Antialiasing);
                lp.translate(-area.topLeft());
                TreePainter inner(lp, o_);
                inner.moved_ = moved_;
                inner.children(n);
            }
            QImage blurred = shadowOf(layer, color, s.radius);
            p_.save();
            p_.setRenderHint(QPainter::SmoothPixmapTransform);
            p_.drawImage(QRectF(area.topLeft() + QPointF(s.x, s.y), QSizeF(blurred.size())), blurred);
            p_.restore();
        }
        children(n);
    }

    QPainter& p_;
    const PaintOptions& o_;
    const bool clipped_;
    bool moved_ = false;
};

}  // namespace

void paintTree(QPainter& painter, const Node& root, const PaintOptions& options) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TreePainter(painter, options).paint(root);
}

}  // namespace platform::host
