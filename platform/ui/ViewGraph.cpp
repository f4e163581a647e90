#include "platform/ui/ViewGraph.h"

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

void renderCore(GraphCore& core);

}  // namespace

void GraphCore::invalidate() {
    dirty = true;
    if (posted || tornDown || !hasRuntime()) return;
    posted = true;
    runtime().loop().post([weak = weak_from_this()] {
        auto core = weak.lock();
        if (!core) return;
        core->posted = false;
        if (core->dirty && !core->tornDown && !core->rendering) renderCore(*core);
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
    for (int pass = 0; pass < 3; ++pass) {
        ctx = std::make_unique<ResolveContext>(core);
        shown.clear();
        auto env = std::make_shared<const Environment>(core.base);
        root = ctx->resolve(core.rootView(), "", env);
        layout(*root, core.proposal, *core.measurer);
        bool moved = geometryMoved(*root, core);
        // Presentations found while resolving; contents may present further ones.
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
        for (auto& p : shown) {
            const Node* holder = root.get();
            for (auto& q : shown)
                if (q->identity == p->parentIdentity) holder = q->content.get();
            if (const Node* a = findIdentity(*holder, p->anchorIdentity)) p->anchor = a->frame;
        }
        if (!moved) break;
    }
    core.root = std::move(root);
    core.presentations = std::move(shown);

    // View state and observations of views that are gone.
    for (auto it = core.states.begin(); it != core.states.end();)
        it = ctx->touchedStates.count(it->first) ? std::next(it) : core.states.erase(it);
    for (auto it = core.viewObservers.begin(); it != core.viewObservers.end();)
        it = ctx->touchedObservers.count(it->first) ? std::next(it) : core.viewObservers.erase(it);

    // Hooks: what went, then what came, then what changed.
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
    core.rendering = false;
    ++core.renders;
    for (auto& c : calls) c();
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
    core_->graphObservers.push_back(object.objectWillChange.publisher().sink([weak = std::weak_ptr<GraphCore>(core_)](const Unit&) {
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

bool ViewGraph::needsRender() const { return core_->dirty || !core_->root; }

void ViewGraph::render() { renderCore(*core_); }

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
    for (auto& c : calls) c();
}

// ---------------------------------------------------------------------------------------------------
// ViewContext's reach into the graph

std::shared_ptr<void> ViewContext::stateSlot(const std::string& name, const std::function<std::shared_ptr<void>()>& make) {
    std::string key = identity_ + "$" + name;
    resolve_.touchedStates.insert(key);
    auto& slot = resolve_.core.states[key];
    if (!slot) slot = make();
    return slot;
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
        observers[key.str()] = object.objectWillChange.publisher().sink([weak = resolve_.core.weak_from_this()](const Unit&) {
            if (auto core = weak.lock()) core->invalidate();
        });
}

}  // namespace platform::ui
