#include "platform/ui/ViewGraph.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <sstream>

#include "platform/ui/Layout.h"
#include "platform/ui/ResolveContext.h"

namespace platform::ui {

namespace {

const Node* findIdentity(const Node& root, const std::string& identity) {
    const Node* found = nullptr;
    root.visit([&](const Node& n) {
        if (found) return false;
        if (n.identity == identity) {
            found = &n;
            return false;
        }
        return true;
    });
    return found;
}

/// Geometry readers whose content was built for another size than they got; their sizes are updated.
bool geometryMoved(const Node& root, GraphCore& core) {
    bool moved = false;
    root.visit([&](const Node& n) {
        if (n.kind == NodeKind::geometry) {
            Size got = n.frame.size();
            if (got != n.as<GeometryData>().usedSize) {
                core.geometry[n.identity] = got;
                moved = true;
            }
        }
        return true;
    });
    return moved;
}

/// A band of root coordinates: what is near the visible part of a scroll view.
struct Band {
    double top = 0;
    double bottom = 0;
    std::string scroll;
    double at = 0;
    double visible = 0;
};

/// Lazy stacks and grids whose built children miss what is near the visible part of their scroll view:
/// their windows grow to it (true). Windows that build more than that shrink for the next render. Records the
/// built children's heights and what each scroll view was built for.
bool lazyMoved(const Node& n, GraphCore& core, const LazyBuilt& built, const std::optional<Band>& outer) {
    std::optional<Band> band = outer;
    if (n.kind == NodeKind::scroll && n.as<ScrollData>().vertical && !n.children.empty()) {
        const double visible = n.frame.height;
        const double room = std::max(0.0, n.children[0]->frame.height - visible);
        const auto offset = core.scrollOffsets.find(n.identity);
        const double at = std::clamp(offset == core.scrollOffsets.end() ? 0.0 : offset->second, 0.0, room);
        band = Band{n.frame.y + at - visible, n.frame.y + at + 2 * visible, n.identity, at, visible};
    }
    bool moved = false;
    // A scroll view shares its identity with its content.
    const bool container = n.kind == NodeKind::stack || n.kind == NodeKind::grid;
    if (auto lazy = built.lazy.find(n.identity); container && lazy != built.lazy.end()) {
        const auto& [spans, count] = lazy->second;
        GraphCore::LazyWindow& window = core.lazyWindows[n.identity];
        const std::size_t columns = n.kind == NodeKind::grid ? std::max<std::size_t>(1, n.as<GridData>().laidOutColumns)
                                                             : 1;
        GraphCore::LazyWindow wanted{count, 0, window.estimate, columns, std::move(window.heights)};
        wanted.heights.resize(count, -1);
        double builtHeight = 0;
        std::size_t builtCount = 0;
        for (std::size_t k = 0; k < n.children.size() && k < spans.size(); ++k) {
            const Node& child = *n.children[k];
            const auto& span = spans[k];
            if (span.built) {
                wanted.heights[span.first] = child.frame.height;
                builtHeight += child.frame.height;
                ++builtCount;
            }
            if (band && (child.frame.maxY() < band->top || child.frame.y > band->bottom)) continue;
            std::size_t from = span.first, to = span.end;
            if (!span.built && band && child.frame.height > 0) {
                // The part of a run the band reaches, as a share of its height (its rows were held evenly).
                const double size = static_cast<double>(span.end - span.first);
                const double top = std::clamp((band->top - child.frame.y) / child.frame.height, 0.0, 1.0);
                const double bottom = std::clamp((band->bottom - child.frame.y) / child.frame.height, 0.0, 1.0);
                from = span.first + static_cast<std::size_t>(std::floor(top * size));
                to = span.first + static_cast<std::size_t>(std::ceil(bottom * size));
            }
            wanted.first = std::min(wanted.first, from);
            wanted.last = std::max(wanted.last, to);
        }
        if (builtCount > 0) wanted.estimate = builtHeight / static_cast<double>(builtCount);
        if (wanted.first >= wanted.last) {
            wanted.first = wanted.last = 0;
        } else {
            // Whole rows, so that a run above never moves a child to another column.
            wanted.first -= wanted.first % columns;
            wanted.last = std::min(count, (wanted.last + columns - 1) / columns * columns);
        }
        moved = wanted.first < wanted.last && (wanted.first < window.first || wanted.last > window.last);
        window = std::move(wanted);
        if (band) core.scrollBuiltFor[band->scroll] = {band->at, band->visible};
    }
    for (const auto& c : n.children) moved = lazyMoved(*c, core, built, band) || moved;
    return moved;
}

/// Resolves and lays out the presentations found while resolving into `shown`; true when a geometry reader
/// inside one must be built again.
bool resolvePresentations(GraphCore& core, ResolveContext* ctx, std::vector<std::unique_ptr<Presentation>>& shown) {
    bool moved = false;
    for (std::size_t i = 0; i < ctx->presentations.size(); ++i) {
        auto pending = ctx->presentations[i];
        auto penv = std::make_shared<Environment>(*pending.env);
        auto binding = pending.isPresented;
        penv->dismiss = [binding] { binding.set(false); };
        std::size_t before = ctx->presentations.size();
        auto content = ctx->resolve(pending.content(), pending.identity, penv);
        for (std::size_t k = before; k < ctx->presentations.size(); ++k)
            ctx->presentations[k].parentIdentity = pending.identity;
        layout(*content, ProposedSize::unspecified(), *core.measurer);
        moved = geometryMoved(*content, core) || moved;
        auto p = std::make_unique<Presentation>();
        p->kind = pending.kind;
        p->identity = pending.identity;
        p->title = pending.title;
        p->message = pending.message;
        p->content = std::move(content);
        p->anchorIdentity = pending.anchorIdentity;
        p->parentIdentity = pending.parentIdentity;
        p->dismiss = [binding] { binding.set(false); };
        shown.push_back(std::move(p));
    }
    return moved;
}

/// Forgets the state, observations and lazy windows of the views `ctx` did not meet.
void dropGoneViews(GraphCore& core, ResolveContext* ctx) {
    for (auto it = core.states.begin(); it != core.states.end();)
        it = ctx->touchedStates.count(it->first) ? std::next(it) : core.states.erase(it);
    for (auto it = core.viewObservers.begin(); it != core.viewObservers.end();)
        it = ctx->touchedObservers.count(it->first) ? std::next(it) : core.viewObservers.erase(it);
    for (auto it = core.lazyWindows.begin(); it != core.lazyWindows.end();)
        it = ctx->built.lazy.count(it->first) ? std::next(it) : core.lazyWindows.erase(it);
    core.lazyBuilt = std::move(ctx->built);
}

/// Brings the live hooks up to `ctx`'s and returns the calls that follow: what went, then what came, then
/// what changed.
std::vector<std::function<void()>> updateHooks(GraphCore& core, ResolveContext* ctx) {
    std::map<std::string, HookRecord> now;
    for (auto& h : ctx->hooks) now.emplace(h.key, h);
    std::vector<std::function<void()>> calls;
    for (auto& [key, old] : core.liveHooks) {
        if (now.count(key)) continue;
        if (old.kind == HookRecord::Kind::disappear && old.action) calls.push_back(old.action);
        if (old.kind == HookRecord::Kind::task)
            if (auto t = core.tasks.find(key); t != core.tasks.end()) {
                t->second.cancel();
                core.tasks.erase(t);
            }
    }
    for (auto& [key, h] : now) {
        auto old = core.liveHooks.find(key);
        bool appeared = old == core.liveHooks.end();
        if (appeared && h.kind == HookRecord::Kind::appear && h.action) calls.push_back(h.action);
        if (appeared && h.kind == HookRecord::Kind::task && h.task) {
            auto body = h.task;
            core.tasks[key] = spawn([body] { return body(); });
        }
        if (!appeared && h.kind == HookRecord::Kind::change && !h.equal(old->second.value, h.value)) {
            auto changed = h.changed;
            auto before = old->second.value, after = h.value;
            calls.push_back([changed, before, after] { changed(before, after); });
        }
    }
    core.liveHooks = std::move(now);
    return calls;
}

void renderCore(GraphCore& core);
void readPictures(GraphCore& core);

/// Puts the bitmaps the live pictures' sources give now into `n`'s subtree; true when any changed.
bool refreshPictures(Node& n, const GraphCore& core) {
    bool changed = false;
    if (n.kind == NodeKind::image)
        if (auto live = core.livePictures.find(n.identity); live != core.livePictures.end()) {
            auto& image = std::get<ImageData>(n.data);
            Bitmap now = live->second();
            if (!(now == image.bitmap)) {
                image.bitmap = std::move(now);
                changed = true;
            }
        }
    for (auto& c : n.children) changed = refreshPictures(*c, core) || changed;
    return changed;
}

/// Where the presentations point at, from the current layout.
void placeAnchors(const Node& root, std::vector<std::unique_ptr<Presentation>>& shown) {
    for (auto& p : shown) {
        const Node* holder = &root;
        for (auto& q : shown)
            if (q->identity == p->parentIdentity) holder = q->content.get();
        if (const Node* a = findIdentity(*holder, p->anchorIdentity)) p->anchor = a->frame;
    }
}

}  // namespace

void GraphCore::invalidate() {
    dirty = true;
    post();
}

void GraphCore::picturesArrived() {
    picturesStale = true;
    post();
}

void GraphCore::post() {
    if (posted || tornDown || !hasRuntime()) return;
    posted = true;
    runtime().loop().post([weak = weak_from_this()] {
        auto core = weak.lock();
        if (!core) return;
        core->posted = false;
        if (core->tornDown || core->rendering) return;
        if (core->dirty)
            renderCore(*core);
        else if (core->picturesStale)
            readPictures(*core);
    });
}

namespace {

void renderCore(GraphCore& core) {
    if (core.rendering || core.tornDown) {
        core.dirty = true;
        return;
    }
    core.rendering = true;
    core.dirty = false;

    std::unique_ptr<Node> root;
    std::vector<std::unique_ptr<Presentation>> shown;
    std::unique_ptr<ResolveContext> ctx;
    // A scroll since the last render: the windows are set from that render's layout first, so that the
    // rows that scrolled away are not built again.
    if (core.root) lazyMoved(*core.root, core, core.lazyBuilt, std::nullopt);
    // Geometry readers and lazy containers may need the layout of one pass to build the next.
    for (int pass = 0; pass < 5; ++pass) {
        ctx = std::make_unique<ResolveContext>(core);
        shown.clear();
        auto env = std::make_shared<const Environment>(core.base);
        root = ctx->resolve(core.rootView(), "", env);
        layout(*root, core.proposal, *core.measurer);
        bool moved = geometryMoved(*root, core);
        core.scrollBuiltFor.clear();
        moved = lazyMoved(*root, core, ctx->built, std::nullopt) || moved;
        // Presentations found while resolving; contents may present further ones.
        moved = resolvePresentations(core, ctx.get(), shown) || moved;
        placeAnchors(*root, shown);
        if (!moved) break;
    }
    core.root = std::move(root);
    core.presentations = std::move(shown);
    // Every source was read just now.
    core.picturesStale = false;
    core.livePictures = std::move(ctx->livePictures);
    for (auto it = core.arrivalObservers.begin(); it != core.arrivalObservers.end();)
        it = ctx->touchedArrivals.count(it->first) ? std::next(it) : core.arrivalObservers.erase(it);

    dropGoneViews(core, ctx.get());
    auto calls = updateHooks(core, ctx.get());
    core.rendering = false;
    ++core.renders;
    for (auto& c : calls) c();
    core.rendered.send(Unit{});
}

/// New pictures arrived: they go into the tree in place and the tree is laid out again; no view is
/// rendered again unless that layout moves what a render builds from (a lazy list's rows, a geometry size).
void readPictures(GraphCore& core) {
    core.picturesStale = false;
    if (!core.root) return renderCore(core);
    bool changed = refreshPictures(*core.root, core);
    for (auto& p : core.presentations) changed = refreshPictures(*p->content, core) || changed;
    if (!changed) return;
    core.rendering = true;
    layout(*core.root, core.proposal, *core.measurer);
    bool moved = geometryMoved(*core.root, core);
    for (auto& p : core.presentations) {
        layout(*p->content, ProposedSize::unspecified(), *core.measurer);
        moved = geometryMoved(*p->content, core) || moved;
    }
    moved = lazyMoved(*core.root, core, core.lazyBuilt, std::nullopt) || moved;
    placeAnchors(*core.root, core.presentations);
    core.rendering = false;
    if (moved) return renderCore(core);
    ++core.renders;
    core.rendered.send(Unit{});
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

ViewGraph::ViewGraph(std::function<View()> root) : core_(std::make_shared<GraphCore>()) {
    core_->rootView = std::move(root);
    core_->measurer = std::make_shared<ApproximateTextMeasurer>();
}

ViewGraph::~ViewGraph() { tearDown(); }

void ViewGraph::observe(ObservableObject& object) {
    core_->graphObservers.push_back(
        object.objectWillChange.publisher().sink([weak = std::weak_ptr<GraphCore>(core_)](const Unit&) {
            if (auto core = weak.lock()) core->invalidate();
        }));
}

const Environment& ViewGraph::baseEnvironment() const { return core_->base; }

void ViewGraph::setBaseEnvironment(Environment env) {
    core_->base = std::move(env);
    core_->invalidate();
}

void ViewGraph::setProposedSize(ProposedSize size) {
    if (core_->proposal == size) return;
    core_->proposal = size;
    core_->invalidate();
}

void ViewGraph::setMeasurer(std::shared_ptr<TextMeasurer> measurer) {
    core_->measurer = std::move(measurer);
    core_->invalidate();
}

TextMeasurer& ViewGraph::measurer() const { return *core_->measurer; }

void ViewGraph::setNeedsRender() { core_->invalidate(); }

void ViewGraph::setScrollOffset(const std::string& identity, double offset) {
    core_->scrollOffsets[identity] = offset;
    // The rows built reach a visible height past each edge: half of that is scrolled before building more.
    auto built = core_->scrollBuiltFor.find(identity);
    if (built == core_->scrollBuiltFor.end()) return;
    const auto [builtAt, visible] = built->second;
    if (std::abs(offset - builtAt) > visible / 2) core_->invalidate();
}

bool ViewGraph::needsRender() const { return core_->dirty || !core_->root || core_->picturesStale; }

void ViewGraph::render() {
    if (!core_->dirty && core_->root && core_->picturesStale && !core_->rendering)
        readPictures(*core_);
    else
        renderCore(*core_);
}

const Node& ViewGraph::root() {
    if (needsRender()) render();
    return *core_->root;
}

std::vector<const Presentation*> ViewGraph::presentations() {
    if (needsRender()) render();
    std::vector<const Presentation*> out;
    for (auto& p : core_->presentations) out.push_back(p.get());
    return out;
}

std::uint64_t ViewGraph::renderCount() const { return core_->renders; }

Subject<Unit>& ViewGraph::rendered() { return core_->rendered; }

void ViewGraph::tearDown() {
    auto& core = *core_;
    if (core.tornDown) return;
    core.tornDown = true;
    std::vector<std::function<void()>> calls;
    for (auto& [key, h] : core.liveHooks)
        if (h.kind == HookRecord::Kind::disappear && h.action) calls.push_back(h.action);
    for (auto& [key, t] : core.tasks) t.cancel();
    core.tasks.clear();
    core.liveHooks.clear();
    core.viewObservers.clear();
    core.graphObservers.clear();
    core.arrivalObservers.clear();
    for (auto& c : calls) c();
}

// ---------------------------------------------------------------------------------------------------
// ViewContext's reach into the graph

std::shared_ptr<void> ViewContext::stateSlot(const std::string& name,
                                             const std::function<std::shared_ptr<void>()>& make) {
    std::string key = identity_ + "$" + name;
    resolve_.touchedStates.insert(key);
    auto& slot = resolve_.core.states[key];
    if (!slot) slot = make();
    return slot;
}

void ResolveContext::livePicture(const std::string& identity, std::function<Bitmap()> source,
                                 ObservableObject& arrivals) {
    livePictures[identity] = std::move(source);
    touchedArrivals.insert(&arrivals);
    if (core.arrivalObservers.count(&arrivals) == 0)
        core.arrivalObservers[&arrivals] = arrivals.objectWillChange.publisher().sink(
            [weak = core.weak_from_this()](const Unit&) {
                if (auto c = weak.lock()) c->picturesArrived();
            });
}

std::function<void()> ViewContext::invalidator() const {
    return [weak = resolve_.core.weak_from_this()] {
        if (auto core = weak.lock()) core->invalidate();
    };
}

void ViewContext::observe(ObservableObject& object) {
    std::ostringstream key;
    key << identity_ << "^" << static_cast<const void*>(&object);
    resolve_.touchedObservers.insert(key.str());
    auto& observers = resolve_.core.viewObservers;
    if (observers.count(key.str()) == 0)
        observers[key.str()] = object.objectWillChange.publisher().sink(
            [weak = resolve_.core.weak_from_this()](const Unit&) {
                if (auto core = weak.lock()) core->invalidate();
            });
}

}  // namespace platform::ui
