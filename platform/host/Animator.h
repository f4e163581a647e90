#pragma once
// Moves what changed between two renders from its old to its new value when the change sits under an
// animation (View::animation): opacity, scale, rotation and position. The tree always holds the new values;
// the animator only tells the painter what to draw meanwhile. Repeating animations run until their view
// changes again or goes. Only the nodes under an animation are remembered between renders.
#include <map>
#include <optional>
#include <string>

#include "platform/ui/Node.h"

namespace platform::host {

struct AnimatedValues {
    std::optional<double> opacity;
    std::optional<double> scale;
    std::optional<double> rotation;
    /// How far the node is drawn from its frame.
    double dx = 0;
    double dy = 0;
};

class Animator {
public:
    /// Compares a freshly laid-out tree with the one before; changes under an animation start moving at `now`
    /// (seconds on any steady clock).
    void update(const ui::Node& root, double now);
    /// What to draw for a node at `now` instead of its own values; none when it is not moving.
    std::optional<AnimatedValues> valuesFor(const ui::Node& node, double now) const;
    /// Forgets finished animations; true while any still runs.
    bool active(double now);
    void clear();

private:
    struct Values {
        double opacity = 1;
        double scale = 1;
        double rotation = 0;
        double x = 0;
        double y = 0;
        bool operator==(const Values&) const = default;
    };
    struct Running {
        Values from;
        Values to;
        double start = 0;
        ui::Animation animation;
    };
    static Values valuesOf(const ui::Node& n);
    Values current(const std::string& key, const Values& fallback, double now) const;
    double progress(const Running& r, double now) const;
    static std::string keyOf(const ui::Node& n);

    std::map<std::string, Values> last_;
    std::map<std::string, Running> running_;
};

}  // namespace platform::host
