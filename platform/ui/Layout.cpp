#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

#include "platform/ui/Symbols.h"

namespace platform::ui {

namespace {

bool finite(std::optional<double> v) { return v && std::isfinite(*v); }
double orZero(std::optional<double> v) { return finite(v) ? *v : 0; }

double clampRange(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

/// Which stack a spacer or divider sits in.
enum class Context { none, vertical, horizontal };

struct Key {
    const Node* node;
    std::optional<double> w, h;
    Context ctx;
    bool operator<(const Key& o) const {
        auto enc = [](std::optional<double> v) { return v ? *v : -1.0; };
        if (node != o.node) return node < o.node;
        if (ctx != o.ctx) return ctx < o.ctx;
        if (enc(w) != enc(o.w)) return enc(w) < enc(o.w);
        return enc(h) < enc(o.h);
    }
};

class Layouter {
public:
    explicit Layouter(TextMeasurer& m) : measurer_(m) {}

    Size size(Node& n, ProposedSize p, Context ctx) {
        Key key{&n, p.width, p.height, ctx};
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        Size s = compute(n, p, ctx);
        cache_[key] = s;
        return s;
    }

    /// Places `n` in `r` (r's size is what size() answered for the offer).
    void place(Node& n, Rect r, Context ctx) {
        n.frame = r;
        switch (n.kind) {
            case NodeKind::stack: placeStack(n, r); return;
            case NodeKind::grid: placeGrid(n, r); return;
            case NodeKind::scroll: {
                auto& d = n.as<ScrollData>();
                Node& c = *n.children[0];
                ProposedSize offer{d.horizontal ? std::nullopt : std::optional(r.width),
                                   d.vertical ? std::nullopt : std::optional(r.height)};
                Size cs = size(c, offer, Context::none);
                place(c,
                      {r.x, r.y, d.horizontal ? std::max(cs.width, r.width) : r.width,
                       d.vertical ? std::max(cs.height, r.height) : r.height},
                      Context::none);
                return;
            }
            case NodeKind::geometry: {
                Node& c = *n.children[0];
                Size cs = size(c, ProposedSize::of(r.size()), Context::none);
                place(c, {r.x, r.y, cs.width, cs.height}, Context::none);
                return;
            }
            case NodeKind::padding: {
                const auto& in = n.as<PaddingData>().insets;
                Rect inner{r.x + in.leading, r.y + in.top, std::max(0.0, r.width - in.leading - in.trailing),
                           std::max(0.0, r.height - in.top - in.bottom)};
                Node& c = *n.children[0];
                Size cs = size(c, ProposedSize::of(inner.size()), ctx);
                place(c, {inner.x, inner.y, cs.width, cs.height}, ctx);
                return;
            }
            case NodeKind::frame: {
                const auto& s = n.as<FrameData>().spec;
                Node& c = *n.children[0];
                Size cs = size(c, childOffer(s, ProposedSize::of(r.size())), ctx);
                placeAligned(c, r, cs, s.alignment, ctx);
                return;
            }
            case NodeKind::fixedSize:
            case NodeKind::aspectRatio: {
                Node& c = *n.children[0];
                Size cs = n.kind == NodeKind::fixedSize ? size(c, fixedOffer(n, ProposedSize::of(r.size())), ctx)
                                                        : Size{r.width, r.height};
                placeAligned(c, r, cs, Alignment::center, ctx);
                return;
            }
            case NodeKind::offset: {
                const auto& o = n.as<OffsetData>();
                place(*n.children[0], r.offsetBy(o.x, o.y), ctx);
                return;
            }
            case NodeKind::fits: {
                if (n.children.empty()) return;
                std::size_t chosen = fittingVariant(n, ProposedSize::of(r.size()), ctx);
                n.as<FitsData>().chosen = chosen;
                Node& c = *n.children[chosen];
                Size cs = size(c, ProposedSize::of(r.size()), ctx);
                placeAligned(c, r, cs, Alignment::topLeading, ctx);
                return;
            }
            case NodeKind::layer: {
                place(*n.children[0], r, ctx);
                Node& l = *n.children[1];
                Size ls = size(l, ProposedSize::of(r.size()), Context::none);
                placeAligned(l, r, ls, n.as<LayerData>().alignment, Context::none);
                return;
            }
            default:
                for (auto& c : n.children) place(*c, r, ctx);
                return;
        }
    }

    double baseline(const Node& n) {
        // The first text found, depth first, gives the baseline; else the bottom edge.
        const Node* text = nullptr;
        n.visit([&](const Node& x) {
            if (text) return false;
            if (x.kind == NodeKind::text) {
                text = &x;
                return false;
            }
            return true;
        });
        if (!text) return n.frame.height;
        const auto& d = text->as<TextData>();
        return text->frame.y - n.frame.y + measurer_.firstBaseline(d, scaleOf(*text));
    }

private:
    double scaleOf(const Node& text) {
        auto it = textScale_.find(&text);
        return it == textScale_.end() ? 1.0 : it->second;
    }

    Size compute(Node& n, ProposedSize p, Context ctx) {
        switch (n.kind) {
            case NodeKind::empty: return {};
            case NodeKind::text: return textSize(n, p);
            case NodeKind::symbol: return symbolNodeSize(n, p);
            case NodeKind::image: return imageSize(n, p);
            case NodeKind::shape:
                return {p.width ? (std::isfinite(*p.width) ? *p.width : infinity) : 10.0,
                        p.height ? (std::isfinite(*p.height) ? *p.height : infinity) : 10.0};
            case NodeKind::spacer: return spacerSize(n, p, ctx);
            case NodeKind::divider:
                if (ctx == Context::horizontal) return {1, orZero(p.height)};
                return {orZero(p.width), 1};
            case NodeKind::progress: return progressSize(n, p);
            case NodeKind::native: {
                const auto& d = n.as<NativeData>();
                return {p.width ? *p.width : d.idealSize.width, p.height ? *p.height : d.idealSize.height};
            }
            case NodeKind::textField: return textFieldSize(n, p);
            case NodeKind::datePicker: {
                // Wide enough for the longest hour and minute a locale writes, with the box's padding.
                TextData widest;
                widest.text = "00:00 AM";
                widest.font = n.env->font.value_or(Font::body());
                return {std::max(76.0, std::ceil(measurer_.measure(widest, std::nullopt, 1).width) + 24),
                        measurer_.lineHeight(widest.font) + 6};
            }
            case NodeKind::stack: return stackSize(n, p);
            case NodeKind::grid: return gridSize(n, p);
            case NodeKind::scroll: return scrollSize(n, p);
            case NodeKind::geometry: return {p.width ? *p.width : 10.0, p.height ? *p.height : 10.0};
            case NodeKind::padding: return paddingSize(n, p, ctx);
            case NodeKind::frame: return frameSize(n, p, ctx);
            case NodeKind::fixedSize: return size(*n.children[0], fixedOffer(n, p), ctx);
            case NodeKind::aspectRatio: return aspectSize(n, p, ctx);
            case NodeKind::layer: return size(*n.children[0], p, ctx);
            case NodeKind::fits:
                if (n.children.empty()) return {};
                return size(*n.children[fittingVariant(n, p, ctx)], p, ctx);
            default:
                // Controls and drawing wrappers take their content's size.
                if (n.children.empty()) return {};
                return size(*n.children[0], p, ctx);
        }
    }

    static Size symbolNodeSize(const Node& n, ProposedSize p) {
        const auto& d = n.as<SymbolData>();
        Size natural = symbolSize(d.name, d.font.size);
        if (!d.resizable) return natural;
        return {finite(p.width) ? *p.width : natural.width, finite(p.height) ? *p.height : natural.height};
    }

    static Size imageSize(const Node& n, ProposedSize p) {
        const auto& d = n.as<ImageData>();
        Size natural{static_cast<double>(d.bitmap.width()), static_cast<double>(d.bitmap.height())};
        if (!d.resizable) return natural;
        return {p.width ? *p.width : natural.width, p.height ? *p.height : natural.height};
    }

    static Size spacerSize(const Node& n, ProposedSize p, Context ctx) {
        double minLength = n.as<SpacerData>().minLength.value_or(defaultSpacerLength);
        if (ctx == Context::horizontal) return {std::max(minLength, p.width.value_or(0)), 0};
        if (ctx == Context::vertical) return {0, std::max(minLength, p.height.value_or(0))};
        return {orZero(p.width), orZero(p.height)};
    }

    static Size progressSize(const Node& n, ProposedSize p) {
        const auto& d = n.as<ProgressData>();
        bool linear = d.style == ProgressStyle::linear || (d.style == ProgressStyle::automatic && d.fraction);
        if (!linear) {
            double side = n.env->controlSize == ControlSize::small  ? 16
                          : n.env->controlSize == ControlSize::mini ? 10
                                                                    : 20;
            return {side, side};
        }
        return {p.width ? *p.width : 160.0, 6};
    }

    Size textFieldSize(Node& n, ProposedSize p) {
        const auto& d = n.as<TextFieldData>();
        double line = measurer_.lineHeight(d.font);
        bool bordered = d.style != TextFieldStyle::plain;
        double height = d.multiline ? (finite(p.height) ? *p.height : line * 4 + 8) : line + (bordered ? 6 : 0);
        double width = p.width ? std::max(20.0, *p.width) : (d.multiline ? 240.0 : 120.0);
        return {width, height};
    }

    // Offered nothing along the axes it scrolls, the content takes its ideal length there.
    Size scrollSize(Node& n, ProposedSize p) {
        const auto& d = n.as<ScrollData>();
        Node& c = *n.children[0];
        ProposedSize offer{d.horizontal ? std::nullopt : p.width, d.vertical ? std::nullopt : p.height};
        Size cs = size(c, offer, Context::none);
        return {p.width ? *p.width : cs.width, p.height ? *p.height : cs.height};
    }

    Size paddingSize(Node& n, ProposedSize p, Context ctx) {
        const auto& in = n.as<PaddingData>().insets;
        auto less = [](std::optional<double> v, double d) -> std::optional<double> {
            if (!v) return v;
            return std::max(0.0, *v - d);
        };
        Size cs = size(*n.children[0], {less(p.width, in.leading + in.trailing), less(p.height, in.top + in.bottom)},
                       ctx);
        return {cs.width + in.leading + in.trailing, cs.height + in.top + in.bottom};
    }

    // The first variant whose ideal height at the offered width fits the offered height; the last otherwise.
    std::size_t fittingVariant(Node& n, ProposedSize p, Context ctx) {
        std::size_t last = n.children.size() - 1;
        if (!finite(p.height)) return 0;
        for (std::size_t i = 0; i < last; ++i)
            if (size(*n.children[i], {p.width, std::nullopt}, ctx).height <= *p.height + 1e-9) return i;
        return last;
    }

    Size textSize(Node& n, ProposedSize p) {
        auto& d = n.as<TextData>();
        Size ideal = measurer_.measure(d, std::nullopt, 1.0);
        textScale_[&n] = 1.0;
        if (!finite(p.width) || ideal.width <= *p.width) return ideal;
        double w = *p.width;
        bool oneLine = d.lineLimit && *d.lineLimit == 1;
        if (oneLine) {
            double scale = std::max(d.minimumScaleFactor, std::min(1.0, w / std::max(ideal.width, 1e-9)));
            textScale_[&n] = scale;
            Size s = measurer_.measure(d, std::nullopt, scale);
            return {std::min(w, s.width), s.height};
        }
        Size wrapped = measurer_.measure(d, w, 1.0);
        return {std::min(w, wrapped.width), wrapped.height};
    }

    // A stack's children: sizes along the main axis, shared out by priority and flexibility.
    std::vector<Size> stackChildSizes(Node& n, ProposedSize p) {
        const auto& d = n.as<StackData>();
        auto& kids = n.children;
        std::vector<Size> sizes(kids.size());
        if (d.axis == StackData::Axis::depth) {
            for (std::size_t i = 0; i < kids.size(); ++i) sizes[i] = size(*kids[i], p, Context::none);
            return sizes;
        }
        bool horizontal = d.axis == StackData::Axis::horizontal;
        Context ctx = horizontal ? Context::horizontal : Context::vertical;
        auto main = [&](Size s) { return horizontal ? s.width : s.height; };
        auto offer = [&](std::optional<double> m) {
            return horizontal ? ProposedSize{m, p.height} : ProposedSize{p.width, m};
        };
        std::optional<double> available = horizontal ? p.width : p.height;
        double spacing = d.spacing * static_cast<double>(kids.empty() ? 0 : kids.size() - 1);
        if (!available) {
            for (std::size_t i = 0; i < kids.size(); ++i) sizes[i] = size(*kids[i], offer(std::nullopt), ctx);
            return sizes;
        }
        if (!std::isfinite(*available)) {
            for (std::size_t i = 0; i < kids.size(); ++i) sizes[i] = size(*kids[i], offer(infinity), ctx);
            return sizes;
        }
        struct Entry {
            std::size_t index;
            double priority;
            double minimum;
            double flexibility;
        };
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            double lo = main(size(*kids[i], offer(0.0), ctx));
            double hi = main(size(*kids[i], offer(infinity), ctx));
            entries.push_back({i, kids[i]->layoutPriority, lo, hi - lo});
        }
        // Higher priority first; within a priority the least flexible first, and spacers only after the
        // views beside them have taken what they want.
        auto isSpacer = [&](const Entry& e) { return kids[e.index]->kind == NodeKind::spacer; };
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            if (a.priority != b.priority) return a.priority > b.priority;
            if (isSpacer(a) != isSpacer(b)) return !isSpacer(a);
            return a.flexibility < b.flexibility;
        });
        double remaining = *available - spacing;
        std::size_t i = 0;
        while (i < entries.size()) {
            std::size_t j = i;
            while (j < entries.size() && entries[j].priority == entries[i].priority) ++j;
            for (std::size_t k = i; k < j; ++k) {
                // What comes after keeps at least its minimum: lower priorities, and this group's spacers.
                double reserved = 0;
                std::size_t sharers = 0;
                for (std::size_t m = k + 1; m < entries.size(); ++m) {
                    bool sameGroup = m < j && isSpacer(entries[m]) == isSpacer(entries[k]);
                    if (sameGroup)
                        ++sharers;
                    else
                        reserved += entries[m].minimum;
                }
                double each = std::max(0.0, (remaining - reserved) / static_cast<double>(sharers + 1));
                Size s = size(*kids[entries[k].index], offer(each), ctx);
                sizes[entries[k].index] = s;
                remaining -= main(s);
            }
            i = j;
        }
        return sizes;
    }

    Size stackSize(Node& n, ProposedSize p) {
        const auto& d = n.as<StackData>();
        auto sizes = stackChildSizes(n, p);
        Size out;
        if (d.axis == StackData::Axis::depth) {
            for (auto s : sizes) out = {std::max(out.width, s.width), std::max(out.height, s.height)};
            return out;
        }
        bool horizontal = d.axis == StackData::Axis::horizontal;
        double spacing = d.spacing * static_cast<double>(sizes.empty() ? 0 : sizes.size() - 1);
        double mainSum = spacing, cross = 0;
        for (auto s : sizes) {
            mainSum += horizontal ? s.width : s.height;
            cross = std::max(cross, horizontal ? s.height : s.width);
        }
        if (horizontal && d.alignment.vertical == VAlign::firstTextBaseline) cross = baselineHeight(n, sizes);
        return horizontal ? Size{mainSum, cross} : Size{cross, mainSum};
    }

    // Height of a row whose children sit on one baseline.
    double baselineHeight(Node& n, const std::vector<Size>& sizes) {
        double above = 0, below = 0;
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            Node& c = *n.children[i];
            place(c, {0, 0, sizes[i].width, sizes[i].height}, Context::horizontal);
            double b = baseline(c);
            above = std::max(above, b);
            below = std::max(below, sizes[i].height - b);
        }
        return above + below;
    }

    void placeStack(Node& n, Rect r) {
        const auto& d = n.as<StackData>();
        auto sizes = stackChildSizes(n, ProposedSize::of(r.size()));
        if (d.axis == StackData::Axis::depth) {
            for (std::size_t i = 0; i < n.children.size(); ++i)
                placeAligned(*n.children[i], r, sizes[i], d.alignment, Context::none);
            return;
        }
        bool horizontal = d.axis == StackData::Axis::horizontal;
        Context ctx = horizontal ? Context::horizontal : Context::vertical;
        double pos = horizontal ? r.x : r.y;
        std::vector<double> baselines;
        double maxBaseline = 0;
        bool byBaseline = horizontal && d.alignment.vertical == VAlign::firstTextBaseline;
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            Node& c = *n.children[i];
            Size s = sizes[i];
            Rect cr;
            if (horizontal) {
                double y = r.y;
                if (d.alignment.vertical == VAlign::center) y = r.y + (r.height - s.height) / 2;
                if (d.alignment.vertical == VAlign::bottom) y = r.maxY() - s.height;
                cr = {pos, y, s.width, s.height};
                pos += s.width + d.spacing;
            } else {
                double x = r.x;
                if (d.alignment.horizontal == HAlign::center) x = r.x + (r.width - s.width) / 2;
                if (d.alignment.horizontal == HAlign::trailing) x = r.maxX() - s.width;
                cr = {x, pos, s.width, s.height};
                pos += s.height + d.spacing;
            }
            place(c, cr, ctx);
            if (byBaseline) {
                baselines.push_back(baseline(c));
                maxBaseline = std::max(maxBaseline, baselines.back());
            }
        }
        if (byBaseline)
            for (std::size_t i = 0; i < n.children.size(); ++i) shift(*n.children[i], 0, maxBaseline - baselines[i]);
    }

    struct Columns {
        std::vector<double> widths;
        std::vector<double> spacings;  // after each column
        std::vector<Alignment> alignments;
    };

    Columns columns(const GridData& g, double width) {
        Columns c;
        for (const auto& item : g.columns) {
            if (item.size == GridItem::Size::adaptive) {
                double usable = width;
                for (const auto& other : g.columns)
                    if (&other != &item && other.size == GridItem::Size::fixed) usable -= other.minimum + other.spacing;
                int count = std::max(
                    1, static_cast<int>(std::floor((usable + item.spacing) / (item.minimum + item.spacing))));
                double w = (usable - item.spacing * (count - 1)) / count;
                w = clampRange(w, item.minimum, item.maximum);
                for (int i = 0; i < count; ++i) {
                    c.widths.push_back(w);
                    c.spacings.push_back(item.spacing);
                    c.alignments.push_back(item.alignment);
                }
            } else {
                c.widths.push_back(item.size == GridItem::Size::fixed ? item.minimum : -1);
                c.spacings.push_back(item.spacing);
                c.alignments.push_back(item.alignment);
            }
        }
        double fixed = 0;
        int flexible = 0;
        for (std::size_t i = 0; i < c.widths.size(); ++i) {
            if (c.widths[i] < 0)
                ++flexible;
            else
                fixed += c.widths[i];
            if (i + 1 < c.widths.size()) fixed += c.spacings[i];
        }
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            if (c.widths[i] < 0) {
                const auto& item = g.columns[std::min(i, g.columns.size() - 1)];
                c.widths[i] = clampRange((width - fixed) / flexible, item.minimum, item.maximum);
            }
        return c;
    }

    /// The rows of a grid's children, in order: up to `count` cells each, or one child that takes a whole row.
    static std::vector<std::pair<std::size_t, std::size_t>> gridRows(const Node& n, std::size_t count) {
        const auto& whole = n.as<GridData>().wholeRows;
        std::vector<std::pair<std::size_t, std::size_t>> rows;
        std::size_t w = 0;
        for (std::size_t i = 0; i < n.children.size();) {
            while (w < whole.size() && whole[w] < i) ++w;
            if (w < whole.size() && whole[w] == i) {
                rows.emplace_back(i, i + 1);
                ++i;
                continue;
            }
            std::size_t end = std::min(n.children.size(), i + count);
            if (w < whole.size()) end = std::min(end, whole[w]);
            rows.emplace_back(i, end);
            i = end;
        }
        return rows;
    }
    static bool wholeRow(const Node& n, std::size_t i) {
        const auto& whole = n.as<GridData>().wholeRows;
        return std::binary_search(whole.begin(), whole.end(), i);
    }

    Size gridSize(Node& n, ProposedSize p) {
        const auto& g = n.as<GridData>();
        double width = finite(p.width) ? *p.width : 0;
        if (!finite(p.width))
            for (const auto& item : g.columns) width += item.minimum + item.spacing;
        Columns cols = columns(g, width);
        std::size_t count = std::max<std::size_t>(1, cols.widths.size());
        double height = 0;
        bool firstRow = true;
        for (const auto& [from, to] : gridRows(n, count)) {
            double rowHeight = 0;
            for (std::size_t i = from; i < to; ++i) {
                const double offered = wholeRow(n, i) ? width : cols.widths[i - from];
                rowHeight = std::max(rowHeight, size(*n.children[i], {offered, std::nullopt}, Context::none).height);
            }
            height += rowHeight + (firstRow ? 0 : g.spacing);
            firstRow = false;
        }
        return {width, height};
    }

    void placeGrid(Node& n, Rect r) {
        auto& g = n.as<GridData>();
        Columns cols = columns(g, r.width);
        std::size_t count = std::max<std::size_t>(1, cols.widths.size());
        g.laidOutColumns = count;
        double total = 0;
        for (std::size_t k = 0; k < count; ++k) total += cols.widths[k] + (k + 1 < count ? cols.spacings[k] : 0);
        double x0 = r.x;
        if (g.alignment == HAlign::center) x0 += (r.width - total) / 2;
        if (g.alignment == HAlign::trailing) x0 += r.width - total;
        double y = r.y;
        for (const auto& [from, to] : gridRows(n, count)) {
            if (to == from + 1 && wholeRow(n, from)) {
                Node& run = *n.children[from];
                const Size s = size(run, {total, std::nullopt}, Context::none);
                placeAligned(run, {x0, y, total, s.height}, s, Alignment::topLeading, Context::none);
                y += s.height + g.spacing;
                continue;
            }
            std::vector<Size> sizes;
            double rowHeight = 0;
            for (std::size_t i = from; i < to; ++i) {
                sizes.push_back(size(*n.children[i], {cols.widths[i - from], std::nullopt}, Context::none));
                rowHeight = std::max(rowHeight, sizes.back().height);
            }
            double x = x0;
            for (std::size_t k = 0; k < sizes.size(); ++k) {
                placeAligned(*n.children[from + k], {x, y, cols.widths[k], rowHeight}, sizes[k], cols.alignments[k],
                             Context::none);
                x += cols.widths[k] + cols.spacings[k];
            }
            y += rowHeight + g.spacing;
        }
    }

    static ProposedSize childOffer(const FrameSpec& s, ProposedSize p) {
        auto axis = [](std::optional<double> fixed, std::optional<double> lo, std::optional<double> ideal,
                       std::optional<double> hi, std::optional<double> offered) -> std::optional<double> {
            if (fixed) return fixed;
            if (!lo && !hi) return offered;
            if (!offered) return ideal;
            return clampRange(*offered, lo.value_or(-infinity),
                              std::max(lo.value_or(-infinity), hi.value_or(infinity)));
        };
        return {axis(s.width, s.minWidth, s.idealWidth, s.maxWidth, p.width),
                axis(s.height, s.minHeight, s.idealHeight, s.maxHeight, p.height)};
    }

    Size frameSize(Node& n, ProposedSize p, Context ctx) {
        const auto& s = n.as<FrameData>().spec;
        Size cs = size(*n.children[0], childOffer(s, p), ctx);
        auto axis = [](std::optional<double> fixed, std::optional<double> lo, std::optional<double> ideal,
                       std::optional<double> hi, std::optional<double> offered, double child) {
            if (fixed) return *fixed;
            if (!lo && !hi) return child;
            double r = offered ? *offered : ideal.value_or(child);
            double upper = hi ? *hi : std::max(child, lo.value_or(0));
            double lower = lo ? *lo : std::min(child, upper);
            return std::max(lower, std::min(r, upper));
        };
        return {axis(s.width, s.minWidth, s.idealWidth, s.maxWidth, p.width, cs.width),
                axis(s.height, s.minHeight, s.idealHeight, s.maxHeight, p.height, cs.height)};
    }

    static ProposedSize fixedOffer(const Node& n, ProposedSize p) {
        const auto& f = n.as<FixedSizeData>();
        return {f.horizontal ? std::nullopt : p.width, f.vertical ? std::nullopt : p.height};
    }

    Size aspectSize(Node& n, ProposedSize p, Context ctx) {
        const auto& a = n.as<AspectRatioData>();
        Node& c = *n.children[0];
        double ratio = 1;
        if (a.ratio) {
            ratio = *a.ratio;
        } else {
            Size ideal = size(c, {}, ctx);
            ratio = ideal.height > 0 ? ideal.width / ideal.height : 1;
        }
        if (ratio <= 0) ratio = 1;
        Size out;
        if (finite(p.width) && finite(p.height)) {
            double w = *p.width, h = *p.height;
            bool widthLimited = w / ratio <= h;
            if (a.mode == ContentMode::fit)
                out = widthLimited ? Size{w, w / ratio} : Size{h * ratio, h};
            else
                out = widthLimited ? Size{h * ratio, h} : Size{w, w / ratio};
        } else if (finite(p.width)) {
            out = {*p.width, *p.width / ratio};
        } else if (finite(p.height)) {
            out = {*p.height * ratio, *p.height};
        } else {
            out = size(c, {}, ctx);
        }
        size(c, ProposedSize::of(out), ctx);
        return out;
    }

    void placeAligned(Node& c, Rect r, Size s, Alignment a, Context ctx) {
        double x = r.x, y = r.y;
        if (a.horizontal == HAlign::center) x = r.x + (r.width - s.width) / 2;
        if (a.horizontal == HAlign::trailing) x = r.maxX() - s.width;
        if (a.vertical == VAlign::center) y = r.y + (r.height - s.height) / 2;
        if (a.vertical == VAlign::bottom) y = r.maxY() - s.height;
        place(c, {x, y, s.width, s.height}, ctx);
    }

    static constexpr double defaultSpacerLength = 8;
    TextMeasurer& measurer_;
    std::map<Key, Size> cache_;
    std::unordered_map<const Node*, double> textScale_;

public:
    void storeTextScales(Node& root) {
        root.visit([&](const Node& n) {
            if (n.kind == NodeKind::text) const_cast<Node&>(n).as<TextData>().drawScale = scaleOf(n);
            return true;
        });
    }
};

}  // namespace

Size layout(Node& root, ProposedSize proposal, TextMeasurer& measurer, Point origin) {
    Layouter l(measurer);
    Size s = l.size(root, proposal, Context::none);
    if (!std::isfinite(s.width)) s.width = proposal.width && std::isfinite(*proposal.width) ? *proposal.width : 0;
    if (!std::isfinite(s.height)) s.height = proposal.height && std::isfinite(*proposal.height) ? *proposal.height : 0;
    l.place(root, {origin.x, origin.y, s.width, s.height}, Context::none);
    l.storeTextScales(root);
    return s;
}

Size sizeThatFits(Node& node, ProposedSize proposal, TextMeasurer& measurer) {
    Layouter l(measurer);
    return l.size(node, proposal, Context::none);
}

void shift(Node& node, double dx, double dy) {
    node.frame = node.frame.offsetBy(dx, dy);
    for (auto& c : node.children) shift(*c, dx, dy);
}

// ---------------------------------------------------------------------------------------------------

Size ApproximateTextMeasurer::measure(const TextData& text, std::optional<double> width, double scale) {
    double em = text.font.size * scale;
    double charWidth = em * 0.55 + text.tracking;
    double line = em * 1.25 + text.lineSpacing;
    double widest = 0;
    int lines = 0;
    std::size_t start = 0;
    auto countChars = [](std::string_view s) {
        std::size_t n = 0;
        for (unsigned char ch : s)
            if ((ch & 0xC0) != 0x80) ++n;
        return static_cast<double>(n);
    };
    while (start <= text.text.size()) {
        auto end = text.text.find('\n', start);
        std::string_view para(text.text.data() + start, (end == std::string::npos ? text.text.size() : end) - start);
        if (!width) {
            widest = std::max(widest, countChars(para) * charWidth);
            ++lines;
        } else {
            // Greedy wrap at spaces.
            double current = 0;
            std::size_t pos = 0;
            ++lines;
            while (pos < para.size()) {
                auto space = para.find(' ', pos);
                std::string_view word = para.substr(
                    pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
                double w = countChars(word) * charWidth;
                double withSpace = current > 0 ? current + charWidth + w : w;
                if (current > 0 && withSpace > *width + 1e-9) {
                    widest = std::max(widest, current);
                    ++lines;
                    current = w;
                } else {
                    current = withSpace;
                }
                if (space == std::string_view::npos) break;
                pos = space + 1;
            }
            widest = std::max(widest, std::min(current, std::max(current, *width)));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (text.lineLimit && lines > *text.lineLimit) lines = *text.lineLimit;
    if (width) widest = std::min(widest, *width);
    return {widest, lines * line - text.lineSpacing};
}

double ApproximateTextMeasurer::firstBaseline(const TextData& text, double scale) { return text.font.size * scale; }

double ApproximateTextMeasurer::lineHeight(const Font& font) { return font.size * 1.25; }

}  // namespace platform::ui
