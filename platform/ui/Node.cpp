#include "platform/ui/Node.h"

namespace platform::ui {

bool Node::is(std::string_view component) const {
    for (const auto& c : components)
        if (c == component) return true;
    return false;
}

std::optional<std::string> Node::navigationTitle() const {
    if (semantics.navigationTitle) return semantics.navigationTitle;
    if (const Node* shown = shownVariant()) return shown->navigationTitle();
    for (const auto& c : children)
        if (auto title = c->navigationTitle()) return title;
    return std::nullopt;
}

std::vector<std::string> Node::texts() const {
    std::vector<std::string> out;
    visit([&](const Node& n) {
        if (n.kind == NodeKind::hidden) return false;
        if (n.kind == NodeKind::text) out.push_back(n.as<TextData>().text);
        return true;
    });
    return out;
}

std::string Node::joinedText() const {
    std::string out;
    for (const auto& t : texts()) {
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

}  // namespace platform::ui
