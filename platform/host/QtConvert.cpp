#include "platform/host/QtConvert.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QScreen>

#include <cstring>

#include "platform/ui/FontCatalog.h"

namespace platform::host {

QColor toQColor(const ui::Color& color, ui::ColorScheme scheme) {
    auto c = color.resolve(scheme);
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                            static_cast<float>(c.a));
}

QRectF toQRect(const ui::Rect& r) { return {r.x, r.y, r.width, r.height}; }

QPainterPath toQPath(const ui::Path& path) {
    QPainterPath q;
    for (const auto& e : path.elements()) {
        switch (e.op) {
            case ui::Path::Op::move: q.moveTo(e.p[0].x, e.p[0].y); break;
            case ui::Path::Op::line: q.lineTo(e.p[0].x, e.p[0].y); break;
            case ui::Path::Op::quad: q.quadTo(e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y); break;
            case ui::Path::Op::cubic: q.cubicTo(e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y); break;
            case ui::Path::Op::close: q.closeSubpath(); break;
        }
    }
    return q;
}

QBrush toQBrush(const ui::ShapeStyle& style, ui::ColorScheme scheme, const QRectF& bounds) {
    if (const auto* c = style.color()) return QBrush(toQColor(*c, scheme));
    const auto& g = *style.gradient();
    QLinearGradient q(bounds.left() + g.start.x * bounds.width(), bounds.top() + g.start.y * bounds.height(),
                      bounds.left() + g.end.x * bounds.width(), bounds.top() + g.end.y * bounds.height());
    for (const auto& stop : g.stops) q.setColorAt(stop.location, toQColor(stop.color, scheme));
    return QBrush(q);
}

namespace {
double pointsPerPixel() {
    // Qt sizes fonts in typographic points; the view tree's points are logical pixels.
    static const double factor = [] {
        double dpi = 96;
        if (auto* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
        return 72.0 / (dpi > 0 ? dpi : 96);
    }();
    return factor;
}
}  // namespace

QFont toQFont(const ui::Font& font, double scale, double tracking) {
    QFont q;
    auto weight = font.weight;
    if (!font.isSystem())
        if (auto face = ui::FontCatalog::shared().face(font.name)) {
            q.setFamilies({QString::fromStdString(face->family)});
            weight = face->weight;
        }
    if (font.isSystem() || !ui::FontCatalog::shared().has(font.name))
        q = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    q.setWeight(static_cast<QFont::Weight>(static_cast<int>(weight)));
    q.setPointSizeF(std::max(0.5, font.size * scale * pointsPerPixel()));
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(true);
    if (tracking != 0) q.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return q;
}

std::string secretUtf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    std::string out(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!bytes.isEmpty()) explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return out;
}

void wipeCharacters(const QString& text) {
    if (!text.isEmpty())
        explicit_bzero(const_cast<QChar*>(text.constData()), sizeof(QChar) * static_cast<std::size_t>(text.size()));
}

}  // namespace platform::host
