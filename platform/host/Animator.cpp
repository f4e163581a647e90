#include "platform/host/Animator.h"

#include <cmath>
#include <set>

namespace platform::host {

using namespace platform::ui;

namespace {

double ease(Animation::Curve curve, double t) {
    switch (curve) {
        case Animation::Curve::linear: return t;
        case Animation::Curve::easeIn: return t * t;
        case Animation::Curve::easeOut: return 1 - (1 - t) * (1 - t);
        case Animation::Curve::easeInOut: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    }
    return t;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

std::string Animator::keyOf(const Node& n) { return n.identity + "#" + std::to_string(static_cast<int>(n.kind)); }

Animator::Values Animator::valuesOf(const Node& n) {
    Values v;
    if (n.kind == NodeKind::opacity) v.opacity = n.as<OpacityData>().value;
    if (n.kind == NodeKind::transform) {
        v.scale = n.as<TransformData>().scale;
        v.rotation = n.as<TransformData>().rotationDegrees;
    }
    v.x = n.frame.x;
    v.y = n.frame.y;
    return v;
}

double Animator::progress(const Running& r, double now) const {
    double d = std::max(1e-6, r.animation.duration);
    double t = (now - r.start) / d;
    if (r.animation.repeats) {
        double cycle = std::floor(t);
        t -= cycle;
        if (r.animation.autoreverses && static_cast<long long>(cycle) % 2 == 1) t = 1 - t;
    }
    return ease(r.animation.curve, std::clamp(t, 0.0, 1.0));
}

Animator::Values Animator::current(const std::string& key, const Values& fallback, double now) const {
    auto it = running_.find(key);
    if (it == running_.end()) return fallback;
    double t = progress(it->second, now);
    const auto& a = it->second.from;
    const auto& b = it->second.to;
    return {lerp(a.opacity, b.opacity, t), lerp(a.scale, b.scale, t), lerp(a.rotation, b.rotation, t),
            lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

void Animator::update(const Node& root, double now) {
    // Only nodes under an animation are remembered: the others can never start a move, and a window of
    // thousands of rows must not cost a keyed entry per node and frame.
    std::map<std::string, Values> seen;
    root.visit([&](const Node& n) {
        if (n.kind == NodeKind::hidden) return false;
        if (!n.env || !n.env->animation) return true;
        std::string key = keyOf(n);
        Values v = valuesOf(n);
        auto old = last_.find(key);
        if (old != last_.end() && !(old->second == v)) {
            // From wherever it is drawn now, so that a change in the middle of a move does not jump.
            Values from = current(key, old->second, now);
            running_[key] = Running{from, v, now, *n.env->animation};
        }
        seen.emplace(std::move(key), v);
        return true;
    });
    for (auto it = running_.begin(); it != running_.end();)
        it = seen.count(it->first) ? std::next(it) : running_.erase(it);
    last_ = std::move(seen);
}

std::optional<AnimatedValues> Animator::valuesFor(const Node& n, double now) const {
    if (running_.empty()) return std::nullopt;  // asked for every node drawn
    auto it = running_.find(keyOf(n));
    if (it == running_.end()) return std::nullopt;
    Values v = current(it->first, it->second.to, now);
    AnimatedValues out;
    if (n.kind == NodeKind::opacity) out.opacity = v.opacity;
    if (n.kind == NodeKind::transform) {
        out.scale = v.scale;
        out.rotation = v.rotation;
    }
    out.dx = v.x - n.frame.x;
    out.dy = v.y - n.frame.y;
    return out;
}

bool Animator::active(double now) {
    for (auto it = running_.begin(); it != running_.end();) {
        const auto& r = it->second;
        bool done = !r.animation.repeats && now - r.start >= r.animation.duration;
        it = done ? running_.erase(it) : std::next(it);
    }
    return !running_.empty();
}

void Animator::clear() {
    last_.clear();
    running_.clear();
}

}  // namespace platform::host
