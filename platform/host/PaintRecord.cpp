#include "platform/host/PaintRecord.h"

#include <QTransform>

#include <bit>
#include <cmath>
#include <string_view>

#include "platform/host/QtConvert.h"

namespace platform::host {

using namespace platform::ui;

namespace {

/// Antialiased edges, glyphs that lean past their box and underlines reach a little beyond a frame.
constexpr double kEdge = 2;

/// An order-keeping digest (FNV-1a, 64 bits) of the values a node is drawn with.
class Digest {
public:
    Digest& add(std::string_view s) {
        add(static_cast<std::uint64_t>(s.size()));
        for (char c : s) byte(static_cast<unsigned char>(c));
        return *this;
    }
    Digest& add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(static_cast<unsigned char>(v >> (i * 8)));
        return *this;
    }
    Digest& add(double v) { return add(std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)); }
    Digest& add(bool v) { return add(static_cast<std::uint64_t>(v)); }
    Digest& add(const Rect& r) { return add(r.x).add(r.y).add(r.width).add(r.height); }
    Digest& add(const RGBA& c) { return add(c.r).add(c.g).add(c.b).add(c.a); }
    Digest& add(const Font& f) {
        add(std::string_view(f.name)).add(f.size).add(static_cast<std::uint64_t>(f.weight));
        return add(static_cast<std::uint64_t>(f.relativeTo ? static_cast<int>(*f.relativeTo) + 1 : 0));
    }
    /// A style as drawn in `scheme`.
    Digest& add(const ShapeStyle& s, ColorScheme scheme) {
        if (const Color* c = s.color()) return add(std::uint64_t{1}).add(c->resolve(scheme));
        const LinearGradient& g = *s.gradient();
        add(std::uint64_t{2}).add(g.start.x).add(g.start.y).add(g.end.x).add(g.end.y);
        for (const auto& stop : g.stops) add(stop.color.resolve(scheme)).add(stop.location);
        return *this;
    }
    Digest& add(const Path& p) {
        for (const auto& e : p.elements()) {
            add(static_cast<std::uint64_t>(e.op));
            for (const auto& point : e.p) add(point.x).add(point.y);
        }
        return *this;
    }
    Digest& add(const Shape& s, const Rect& frame) {
        add(static_cast<std::uint64_t>(s.kind)).add(s.cornerRadius).add(s.continuous).add(s.trimFrom).add(s.trimTo);
        // A custom outline is known only by drawing it.
        if (s.kind == Shape::Kind::custom) add(s.path(frame));
        return *this;
    }
    std::uint64_t value() const { return h_; }

private:
    void byte(unsigned char b) {
        h_ ^= b;
        h_ *= 0x100000001b3ULL;
    }
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

QRectF areaOf(const Rect& frame, double outset = 0) {
    return toQRect(frame).adjusted(-outset - kEdge, -outset - kEdge, outset + kEdge, outset + kEdge);
}

}  // namespace

QRectF ownArea(const Node& n) {
    switch (n.kind) {
        case NodeKind::text:
        case NodeKind::image:
        case NodeKind::symbol:
        case NodeKind::divider:
        case NodeKind::progress: return areaOf(n.frame);
        case NodeKind::shape: {
            const auto& d = n.as<ShapeData>();
            // A centred stroke and its mitres reach past the frame.
            const double reach = d.stroke && !d.strokeInside ? d.strokeStyle.lineWidth * d.strokeStyle.miterLimit / 2
                                                             : 0;
            QRectF area = areaOf(n.frame, reach);
            if (d.shape.kind == Shape::Kind::custom) area |= areaOf(d.shape.path(n.frame).bounds(), reach);
            return area;
        }
        default: return {};
    }
}

/// Walks a tree the way paintTree draws it.
class PaintRecorder {
public:
    explicit PaintRecorder(PaintRecord& record) : record_(record) {}

    /// What the subtree draws: the digest of all of it and the area it covers.
    struct Subtree {
        std::uint64_t digest = 0;
        QRectF area;
    };

    Subtree record(const Node& n) {
        const ColorScheme scheme = n.env ? n.env->colorScheme : ColorScheme::light;
        std::string key = n.identity + "#" + std::to_string(static_cast<int>(n.kind));
        // Two nodes of one identity and kind (rare) are told apart by their order.
        if (int seen = occurrences_[key]++; seen > 0) key += "#" + std::to_string(seen);

        Look own = lookOf(n, scheme);
        if (own.skipped) return {};
        Digest& look = own.digest;
        std::vector<const Node*> drawnChildren;
        if (n.kind == NodeKind::fits) {
            if (const Node* variant = n.shownVariant()) drawnChildren.push_back(variant);
        } else {
            for (const auto& c : n.children) drawnChildren.push_back(c.get());
        }

        Digest all;
        all.add(std::string_view(key)).add(look.value());
        QRectF below;
        for (const Node* c : drawnChildren) {
            Subtree s = record(*c);
            all.add(s.digest);
            if (n.kind == NodeKind::stack && own.covers) look.add(std::string_view(c->identity));
            if (!s.area.isEmpty()) below |= s.area;
        }
        const QRectF area = coveredArea(n, own.area | below, below, look, all.value());
        if (own.drawsOwn) record_.drawn_[key] = {look.value(), own.covers ? area : own.area, own.bitmap};
        return {all.value(), area};
    }

    /// A node's own look, apart from its children.
    struct Look {
        Digest digest;
        QRectF area;           // what it draws itself
        bool skipped = false;  // nothing of it or below it is drawn by the canvas
        bool covers = false;   // its look decides how its whole subtree is drawn
        bool drawsOwn = true;  // it has a look at all
        Bitmap bitmap;
    };

    static Look skipped() {
        Look l;
        l.skipped = true;
        return l;
    }

    static Look lookOf(const Node& n, ColorScheme scheme) {
        Look l;
        l.digest.add(static_cast<std::uint64_t>(n.kind));
        l.area = ownArea(n);
        switch (n.kind) {
            case NodeKind::hidden:
            case NodeKind::textField:
            case NodeKind::native:
            case NodeKind::datePicker:
            case NodeKind::scroll:
            case NodeKind::empty:
            case NodeKind::spacer: return skipped();
            case NodeKind::text:
            case NodeKind::image:
            case NodeKind::symbol:
            case NodeKind::shape:
            case NodeKind::divider:
            case NodeKind::progress:
                if (!addLeafLook(n, scheme, l)) return skipped();
                break;
            case NodeKind::fits:
                l.digest.add(static_cast<std::uint64_t>(n.as<FitsData>().chosen));
                l.covers = true;
                break;
            case NodeKind::layer:
                l.digest.add(n.as<LayerData>().behind);
                l.covers = true;
                break;
            case NodeKind::clip:
                l.digest.add(n.frame).add(n.as<ClipData>().shape, n.frame);
                l.covers = true;
                break;
            case NodeKind::opacity:
                l.digest.add(n.as<OpacityData>().value);
                l.covers = true;
                break;
            case NodeKind::button:
            case NodeKind::menu:
                l.digest.add(!n.isEnabled() && n.env->buttonStyle == ButtonStyle::automatic);
                l.covers = true;
                break;
            case NodeKind::transform: {
                const auto& t = n.as<TransformData>();
                l.digest.add(n.frame).add(t.scale).add(t.rotationDegrees);
                l.covers = true;
                break;
            }
            case NodeKind::shadow: {
                const auto& s = n.as<ShadowData>();
                l.digest.add(s.color.resolve(scheme)).add(s.radius).add(s.x).add(s.y);
                l.covers = true;
                break;
            }
            case NodeKind::stack:
                // Overlapping children are drawn in order: their order is part of the look.
                l.drawsOwn = l.covers = n.as<StackData>().axis == StackData::Axis::depth;
                break;
            default: l.drawsOwn = false;
        }
        return l;
    }

    /// The look of a node that draws itself and holds nothing; false when it draws nothing.
    static bool addLeafLook(const Node& n, ColorScheme scheme, Look& l) {
        switch (n.kind) {
            case NodeKind::text: {
                const auto& d = n.as<TextData>();
                if (d.text.empty()) return false;
                l.digest.add(n.frame).add(std::string_view(d.text)).add(d.font).add(d.style, scheme);
                l.digest.add(d.tracking).add(d.lineSpacing).add(static_cast<std::uint64_t>(d.lineLimit.value_or(-1)));
                l.digest.add(static_cast<std::uint64_t>(d.truncationMode)).add(static_cast<std::uint64_t>(d.alignment));
                l.digest.add(d.minimumScaleFactor).add(d.underline).add(d.drawScale);
                break;
            }
            case NodeKind::image:
                l.bitmap = n.as<ImageData>().bitmap;
                if (!l.bitmap) return false;
                l.digest.add(n.frame);
                break;
            case NodeKind::symbol: {
                const auto& d = n.as<SymbolData>();
                l.digest.add(n.frame).add(std::string_view(d.name)).add(d.font).add(d.style, scheme);
                break;
            }
            case NodeKind::shape: {
                const auto& d = n.as<ShapeData>();
                l.digest.add(n.frame).add(d.shape, n.frame).add(d.fill.has_value()).add(d.stroke.has_value());
                if (d.fill) l.digest.add(*d.fill, scheme);
                if (d.stroke) l.digest.add(*d.stroke, scheme);
                l.digest.add(d.strokeStyle.lineWidth).add(static_cast<std::uint64_t>(d.strokeStyle.lineCap));
                l.digest.add(static_cast<std::uint64_t>(d.strokeStyle.lineJoin)).add(d.strokeStyle.miterLimit);
                l.digest.add(d.strokeInside);
                break;
            }
            case NodeKind::divider: l.digest.add(n.frame).add(Color::separator.resolve(scheme)); break;
            case NodeKind::progress: {
                const auto& d = n.as<ProgressData>();
                l.digest.add(n.frame).add(d.fraction.has_value()).add(d.fraction.value_or(0));
                l.digest.add(static_cast<std::uint64_t>(d.style)).add(n.env->tint.resolve(scheme));
                l.digest.add(Color::separator.resolve(scheme)).add(Color::primary.resolve(scheme));
                break;
            }
            default: break;
        }
        return true;
    }

    /// The area a node's drawing covers, with what it draws below it: a shadow or a turned view draws its
    /// subtree again elsewhere, so any change below changes its look too.
    static QRectF coveredArea(const Node& n, const QRectF& plain, const QRectF& below, Digest& look,
                              std::uint64_t all) {
        QRectF area = plain;
        if (n.kind == NodeKind::shadow) {
            // Everything below is drawn again, blurred and offset: any change there changes the shadow.
            const auto& s = n.as<ShadowData>();
            const double pad = s.radius * 2 + 2;
            if (!below.isEmpty())
                area = below | below.adjusted(-pad, -pad, pad, pad).translated(s.x, s.y).adjusted(-1, -1, 1, 1);
            look.add(all);
        } else if (n.kind == NodeKind::transform) {
            const auto& t = n.as<TransformData>();
            if (t.scale != 1 || t.rotationDegrees != 0) {
                // Drawn scaled and turned about the frame's centre: what changes below is known only here.
                QTransform m;
                m.translate(n.frame.midX(), n.frame.midY());
                m.rotate(t.rotationDegrees);
                m.scale(t.scale, t.scale);
                m.translate(-n.frame.midX(), -n.frame.midY());
                area = m.mapRect(below).adjusted(-1, -1, 1, 1);
                look.add(all);
            }
        }
        return area;
    }

private:
    PaintRecord& record_;
    std::unordered_map<std::string, int> occurrences_;
};

PaintRecord PaintRecord::of(const Node& root) {
    PaintRecord record;
    PaintRecorder(record).record(root);
    return record;
}

QRegion PaintRecord::changed(const PaintRecord& before, const PaintRecord& after) {
    QRegion region;
    auto add = [&region](const QRectF& area) {
        if (!area.isEmpty()) region += area.toAlignedRect();
    };
    for (const auto& [key, now] : after.drawn_) {
        auto old = before.drawn_.find(key);
        if (old == before.drawn_.end()) {
            add(now.area);
        } else if (!(old->second == now)) {
            add(old->second.area);
            add(now.area);
        }
    }
    for (const auto& [key, old] : before.drawn_)
        if (!after.drawn_.count(key)) add(old.area);
    return region;
}

}  // namespace platform::host
