// Resolving declared views into nodes: children by position or explicit id, groups flattened, and the lazy
// stacks' children built only in their window, the runs outside it held by placeholders of their last height.
#include <algorithm>
#include <deque>

#include "platform/ui/LazyStack.h"
#include "platform/ui/ResolveContext.h"

namespace platform::ui {

std::unique_ptr<Node> makeNode(NodeKind kind, NodeData data, const std::string& identity, const EnvPtr& env) {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->data = std::move(data);
    node->identity = identity;
    node->env = env;
    return node;
}

std::unique_ptr<Node> ResolveContext::resolve(const View& view, const std::string& identity, const EnvPtr& env) {
    return view.node()->resolve(*this, identity, env);
}

std::string childIdentity(const View& view, const std::string& parent, std::size_t position) {
    const std::string* eid = view.node()->explicitId();
    return eid ? parent + "/#" + *eid : parent + "/" + std::to_string(position);
}

std::vector<std::unique_ptr<Node>> ResolveContext::resolveChildren(const std::vector<View>& children,
                                                                   const std::string& identity, const EnvPtr& env) {
    std::vector<std::unique_ptr<Node>> out;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto& child = children[i];
        std::string childId = childIdentity(child, identity, i);
        if (const auto* inner = child.node()->groupChildren()) {
            for (auto& n : resolveChildren(*inner, childId, env)) out.push_back(std::move(n));
            continue;
        }
        auto node = resolve(child, childId, env);
        if (node->kind == NodeKind::empty) continue;
        out.push_back(std::move(node));
    }
    return out;
}

namespace {

/// A child of a lazy container, its groups flattened; its identity is made only when it is built.
struct FlatChild {
    const View* view;
    const std::string* parent;  // the identity it is named under
    std::size_t position;       // among its parent's children
};

void flatten(const std::vector<View>& children, const std::string& identity, std::vector<FlatChild>& out,
             std::deque<std::string>& groupIds) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (const auto* inner = children[i].node()->groupChildren()) {
            groupIds.push_back(childIdentity(children[i], identity, i));
            flatten(*inner, groupIds.back(), out, groupIds);
        } else {
            out.push_back({&children[i], &identity, i});
        }
    }
}

/// The height a run of children [first, end) takes: their last laid-out heights (the estimate for those never
/// laid out), in rows of `columns`, `spacing` apart.
double runHeight(const GraphCore::LazyWindow& window, std::size_t first, std::size_t end, double spacing) {
    const std::size_t columns = std::max<std::size_t>(1, window.columns);
    double height = 0;
    std::size_t rows = 0;
    for (std::size_t row = first; row < end; row += columns, ++rows) {
        double tallest = -1;
        for (std::size_t i = row; i < std::min(end, row + columns); ++i)
            tallest = std::max(tallest, i < window.heights.size() ? window.heights[i] : -1.0);
        height += tallest < 0 ? window.estimate : tallest;
    }
    return height + spacing * static_cast<double>(rows > 0 ? rows - 1 : 0);
}

}  // namespace

std::vector<std::unique_ptr<Node>> ResolveContext::resolveLazyChildren(const std::vector<View>& children,
                                                                       const std::string& identity, const EnvPtr& env,
                                                                       double spacing, std::vector<std::size_t>* runs) {
    std::vector<FlatChild> flat;
    std::deque<std::string> groupIds;
    flatten(children, identity, flat, groupIds);
    return resolveLazyChildren(
        flat.size(),
        [&](std::size_t i) {
            const FlatChild& child = flat[i];
            return resolve(*child.view, childIdentity(*child.view, *child.parent, child.position), env);
        },
        identity, env, spacing, runs);
}

std::vector<std::unique_ptr<Node>> ResolveContext::resolveLazyChildren(std::size_t count, const LazyChild& child,
                                                                       const std::string& identity, const EnvPtr& env,
                                                                       double spacing, std::vector<std::size_t>* runs) {
    const auto known = core.lazyWindows.find(identity);
    const GraphCore::LazyWindow none;
    const GraphCore::LazyWindow& window = known == core.lazyWindows.end() ? none : known->second;
    auto& mine = built.lazy[identity];
    mine = {{}, count};
    const std::size_t first = std::min(window.first, count);
    const std::size_t last = std::clamp(window.last, first, count);
    std::vector<std::unique_ptr<Node>> out;
    auto holdPlace = [&](std::size_t from, std::size_t to, const char* name) {
        if (from >= to) return;
        const std::string runId = identity + "/" + name;
        auto node = makeNode(NodeKind::frame, FrameData{FrameSpec{.height = runHeight(window, from, to, spacing)}},
                             runId, env);
        node->children.push_back(makeNode(NodeKind::empty, std::monostate{}, runId + "/0", env));
        if (runs) runs->push_back(out.size());
        mine.spans.push_back({from, to, false});
        out.push_back(std::move(node));
    };
    holdPlace(0, first, "~above");
    for (std::size_t i = first; i < last; ++i) {
        auto node = child(i);
        if (node->kind == NodeKind::empty) continue;
        mine.spans.push_back({i, i + 1, true});
        out.push_back(std::move(node));
    }
    holdPlace(last, count, "~below");
    return out;
}

std::string ResolveContext::hookKey(const std::string& identity, const char* kind) {
    std::string base = identity + "@" + kind;
    int n = hookCounts[base]++;
    return n == 0 ? base : base + "#" + std::to_string(n);
}

}  // namespace platform::ui
