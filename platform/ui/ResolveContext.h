#pragma once
// Inside the view tree's rendering: the declared node type and what a render collects. Only the .cpp files
// of platform/ui include this.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/Task.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewGraph.h"

namespace platform::ui {

using EnvPtr = std::shared_ptr<const Environment>;

/// A declared view: turns itself into resolved nodes for an identity and an environment.
class ViewNode {
public:
    virtual ~ViewNode() = default;
    virtual std::unique_ptr<Node> resolve(ResolveContext& ctx, const std::string& identity,
                                          const EnvPtr& env) const = 0;
    /// The id given with .id(...), looked through modifiers.
    virtual const std::string* explicitId() const { return nullptr; }
    /// Children of a group, which stacks take in as their own; null for other views.
    virtual const std::vector<View>* groupChildren() const { return nullptr; }
};

/// A hook found in one render.
struct HookRecord {
    enum class Kind : std::uint8_t { appear, disappear, task, change };
    Kind kind;
    std::string key;
    std::function<void()> action;       // appear, disappear
    std::function<Async<void>()> task;  // task
    std::any value;                     // change
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any&, const std::any&)> changed;
};

struct PendingPresentation {
    Presentation::Kind kind;
    std::string identity;
    std::string title;
    std::optional<std::string> message;
    std::function<View()> content;
    EnvPtr env;
    std::string anchorIdentity;
    Binding<bool> isPresented;
    std::string parentIdentity = {};
};

/// The lazy stacks and grids of one render: for each child node, the children it stands for, and how many
/// children they have in all.
struct LazyBuilt {
    /// The children [first, end) of a child node: one that was built, or a run not built whose place an empty
    /// frame holds (one frame for the run, so that the children far from view cost nothing each).
    struct Span {
        std::size_t first = 0;
        std::size_t end = 0;
        bool built = true;
    };
    struct Places {
        std::vector<Span> spans;
        std::size_t count = 0;
    };
    std::map<std::string, Places> lazy;
};

/// What a graph keeps between renders. Bindings to view state hold it weakly.
struct GraphCore : std::enable_shared_from_this<GraphCore> {
    std::function<View()> rootView;
    Environment base;
    ProposedSize proposal;
    std::shared_ptr<TextMeasurer> measurer;

    std::unique_ptr<Node> root;
    std::vector<std::unique_ptr<Presentation>> presentations;
    std::uint64_t renders = 0;
    bool dirty = true;
    bool posted = false;
    bool rendering = false;
    bool tornDown = false;
    /// A source of a live picture announced a change: the pictures are read again on the next turn.
    bool picturesStale = false;

    std::map<std::string, std::shared_ptr<void>> states;
    std::map<std::string, AnyCancellable> viewObservers;
    std::vector<AnyCancellable> graphObservers;
    std::map<std::string, HookRecord> liveHooks;
    std::map<std::string, Task<void>> tasks;
    std::map<std::string, Size> geometry;
    Subject<Unit> rendered;

    // Lazy stacks and grids: the children each builds, by place (one past the last), the height of a child
    // not built, and the last laid-out height of each child built.
    struct LazyWindow {
        std::size_t first = 0;
        std::size_t last = 1;
        double estimate = 44;
        /// A grid's columns at its last layout (a stack has one); the window holds whole rows.
        std::size_t columns = 1;
        /// The last laid-out height of each child by its place; negative for one not built yet.
        std::vector<double> heights;
    };
    std::map<std::string, LazyWindow> lazyWindows;
    // Scroll views, by identity: the host's offset, and for those holding lazy children the offset and
    // visible height the last render built them for.
    std::map<std::string, double> scrollOffsets;
    std::map<std::string, std::pair<double, double>> scrollBuiltFor;
    LazyBuilt lazyBuilt;
    // Live pictures (LiveImage.h) by the identity of their node, and the objects announcing their arrivals.
    std::map<std::string, std::function<Bitmap()>> livePictures;
    std::map<const ObservableObject*, AnyCancellable> arrivalObservers;

    /// Marks the graph dirty and posts one render to the next loop turn.
    void invalidate();
    /// Marks the live pictures stale and posts their reading to the next loop turn (a render already due
    /// reads them too).
    void picturesArrived();
    /// Posts the one call of the next turn that renders or reads the pictures, as they need.
    void post();
    Size geometrySize(const std::string& identity) const {
        auto it = geometry.find(identity);
        return it == geometry.end() ? Size{} : it->second;
    }
};

class ResolveContext {
public:
    explicit ResolveContext(GraphCore& core) : core(core) {}

    /// Resolves a view in a place.
    std::unique_ptr<Node> resolve(const View& view, const std::string& identity, const EnvPtr& env);
    /// Resolves the children of a stack or grid: groups are taken in, empty views dropped; each child's
    /// identity is its place or its explicit id.
    std::vector<std::unique_ptr<Node>> resolveChildren(const std::vector<View>& children, const std::string& identity,
                                                       const EnvPtr& env);
    /// As resolveChildren for a lazy stack or grid: only the children in its window are built; each run of
    /// the others holds its place with one empty frame, as tall as they were last laid out (rows of `columns`
    /// `spacing` apart in a grid). The frames' places among the child nodes go to `runs`.
    std::vector<std::unique_ptr<Node>> resolveLazyChildren(const std::vector<View>& children,
                                                           const std::string& identity, const EnvPtr& env,
                                                           double spacing, std::vector<std::size_t>* runs = nullptr);
    /// The child node at a place of a lazy container, resolved when it is built.
    using LazyChild = std::function<std::unique_ptr<Node>(std::size_t)>;
    /// As above over `count` children that `child` resolves by place, only those in the window.
    std::vector<std::unique_ptr<Node>> resolveLazyChildren(std::size_t count, const LazyChild& child,
                                                           const std::string& identity, const EnvPtr& env,
                                                           double spacing, std::vector<std::size_t>* runs = nullptr);
    /// A hook key unique within one identity.
    std::string hookKey(const std::string& identity, const char* kind);

    GraphCore& core;
    std::vector<HookRecord> hooks;
    std::vector<PendingPresentation> presentations;
    std::set<std::string> touchedStates;
    std::set<std::string> touchedObservers;
    std::map<std::string, int> hookCounts;
    LazyBuilt built;
    std::map<std::string, std::function<Bitmap()>> livePictures;
    std::set<const ObservableObject*> touchedArrivals;

    /// Keeps the live picture of the node `identity`, and follows what `arrivals` announces.
    void livePicture(const std::string& identity, std::function<Bitmap()> source, ObservableObject& arrivals);
};

std::unique_ptr<Node> makeNode(NodeKind kind, NodeData data, const std::string& identity, const EnvPtr& env);
/// The identity of a child: its explicit id, or its position, under its parent's.
std::string childIdentity(const View& view, const std::string& parent, std::size_t position);

// What the building blocks (View.cpp, ViewControls.cpp) and the modifiers (ViewModifiers.cpp) make views of.
using ResolveFn = std::function<std::unique_ptr<Node>(ResolveContext&, const std::string&, const EnvPtr&)>;
/// A view of one resolve function.
View leaf(ResolveFn fn);
/// A view that modifies `child`: `fn` resolves the child itself.
View modify(const View& child, ResolveFn fn);
/// A wrapper node of `kind` around `child`, sharing its identity.
View wrap(const View& child, NodeKind kind, NodeData data);
/// The font a text takes in `env`.
Font currentFont(const Environment& env);

}  // namespace platform::ui
