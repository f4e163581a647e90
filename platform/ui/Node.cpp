#include "platform/ui/Node.h"

namespace platform::ui {

bool Node::is(std::string_view component) const {
    for (const auto& c : components)
        if (c == component) return true;
    return false;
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
