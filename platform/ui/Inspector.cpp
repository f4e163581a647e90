#include "platform/ui/Inspector.h"

#include <functional>

namespace platform::ui {

namespace {

bool accessibleAs(const Node& n, std::string_view title) {
    return n.semantics.accessibilityLabel && *n.semantics.accessibilityLabel == title;
}

/// The path of nodes from `from` down to `target`, both included; empty when it is not below.
bool pathTo(const Node& from, const Node& target, std::vector<const Node*>& path) {
    path.push_back(&from);
    if (&from == &target) return true;
    for (const auto& c : from.children)
        if (pathTo(*c, target, path)) return true;
    path.pop_back();
    return false;
}

}  // namespace

Inspector::Inspector(ViewGraph& graph) : graph_(graph) {}

void Inspector::acted() { graph_.setNeedsRender(); }
Inspector::Inspector(ViewGraph& graph, std::string presentation)
    : graph_(graph), presentation_(std::move(presentation)) {}

const Node& Inspector::root() {
    if (presentation_.empty()) return graph_.root();
    for (const auto* p : graph_.presentations())
        if (p->identity == presentation_) return *p->content;
    static const Node none;
    return none;
}

std::vector<std::string> Inspector::texts() {
    std::vector<std::string> out;
    visitShown(root(), [&](const Node& n) {
        if (n.kind == NodeKind::text) out.push_back(n.as<TextData>().text);
        return true;
    });
    return out;
}

bool Inspector::hasText(std::string_view t) { return text(t) != nullptr; }

const Node* Inspector::text(std::string_view t) {
    return find([&](const Node& n) { return n.kind == NodeKind::text && n.as<TextData>().text == t; });
}

const Node* Inspector::textContaining(std::string_view part) {
    return find([&](const Node& n) {
        return n.kind == NodeKind::text && n.as<TextData>().text.find(part) != std::string::npos;
    });
}

const Node* Inspector::component(std::string_view name) {
    return find([&](const Node& n) { return n.is(name); });
}

std::vector<const Node*> Inspector::components(std::string_view name) {
    std::vector<const Node*> out;
    visitShown(root(), [&](const Node& n) {
        if (n.is(name)) {
            out.push_back(&n);
            return false;
        }
        return true;
    });
    return out;
}

const Node* Inspector::byIdentity(std::string_view identity) {
    return find([&](const Node& n) { return n.identity == identity; });
}

const Node* Inspector::byAccessibilityLabel(std::string_view label) {
    return find([&](const Node& n) { return accessibleAs(n, label); });
}

const Node* Inspector::control(NodeKind kind, std::string_view title) {
    // A control answers to its accessibility label, the joined text of its label, or one text in it.
    const Node* found = find([&](const Node& n) {
        if (n.kind != kind) return false;
        if (accessibleAs(n, title) || n.joinedText() == title) return true;
        for (const auto& t : n.texts())
            if (t == title) return true;
        return false;
    });
    return found;
}

const Node* Inspector::button(std::string_view title) {
    if (const Node* b = control(NodeKind::button, title)) return b;
    return control(NodeKind::menu, title);
}
const Node* Inspector::toggle(std::string_view title) { return control(NodeKind::toggle, title); }
const Node* Inspector::picker(std::string_view title) { return control(NodeKind::picker, title); }

const Node* Inspector::field(std::string_view label) {
    return find([&](const Node& n) {
        if (n.kind != NodeKind::textField) return false;
        return label.empty() || n.as<TextFieldData>().placeholder == label || accessibleAs(n, label);
    });
}

bool Inspector::press(std::string_view title) {
    const Node* b = control(NodeKind::button, title);
    if (!b || !b->isEnabled()) return false;
    auto action = b->as<ButtonData>().action;
    if (action) action();
    acted();
    return true;
}

bool Inspector::flip(std::string_view title) {
    const Node* t = toggle(title);
    if (!t || !t->isEnabled()) return false;
    // Through the style's own button when it draws one, so a style that ignores clicks is honoured.
    const Node* inner = nullptr;
    t->visit([&](const Node& n) {
        if (inner) return false;
        if (n.kind == NodeKind::button) {
            inner = &n;
            return false;
        }
        return true;
    });
    if (inner) {
        if (!inner->isEnabled()) return false;
        if (auto a = inner->as<ButtonData>().action) a();
        acted();
        return true;
    }
    auto b = t->as<ToggleData>().isOn;
    b.set(!b.get());
    acted();
    return true;
}

std::optional<bool> Inspector::isOn(std::string_view title) {
    const Node* t = toggle(title);
    if (!t) return std::nullopt;
    return t->as<ToggleData>().isOn.get();
}

bool Inspector::choose(std::string_view pickerTitle, std::string_view optionTitle) {
    const Node* p = picker(pickerTitle);
    if (!p || !p->isEnabled()) return false;
    const auto& d = p->as<PickerData>();
    for (const auto& [tag, title] : d.options)
        if (title == optionTitle) {
            d.selection.set(tag);
            acted();
            return true;
        }
    return false;
}

bool Inspector::type(std::string_view label, std::string text) {
    const Node* f = field(label);
    if (!f || !f->isEnabled()) return false;
    f->as<TextFieldData>().text.set(std::move(text));
    acted();
    return true;
}

bool Inspector::setDate(std::string_view label, platform::Date date) {
    // The picker is the labelled view itself or inside it; "" takes the first picker.
    const Node* labelled = label.empty() ? &root() : byAccessibilityLabel(label);
    const Node* picker = nullptr;
    if (labelled)
        labelled->visit([&](const Node& n) {
            if (!picker && n.kind == NodeKind::datePicker) picker = &n;
            return !picker;
        });
    if (!picker || !picker->isEnabled()) return false;
    picker->as<DatePickerData>().selection.set(date);
    acted();
    return true;
}

bool Inspector::submit(std::string_view label) {
    const Node* f = field(label);
    if (!f || !f->isEnabled()) return false;
    if (auto s = f->as<TextFieldData>().onSubmit) s();
    acted();
    return true;
}

bool Inspector::tap(const Node* node) {
    if (!node) return false;
    const Node* t = node->kind == NodeKind::tap ? node : ancestorOf(*node, NodeKind::tap);
    if (!t || !t->isEnabled()) return false;
    if (auto a = t->as<TapData>().action) a();
    acted();
    return true;
}

bool Inspector::isDisabled(std::string_view title) {
    for (auto kind : {NodeKind::button, NodeKind::menu, NodeKind::toggle, NodeKind::picker})
        if (const Node* n = control(kind, title)) return !n->isEnabled();
    if (const Node* f = field(title)) return !f->isEnabled();
    return false;
}

std::vector<std::string> Inspector::disabledControls() {
    std::vector<std::string> out;
    visitShown(root(), [&](const Node& n) {
        bool isControl = n.kind == NodeKind::button || n.kind == NodeKind::toggle || n.kind == NodeKind::picker ||
                         n.kind == NodeKind::menu || n.kind == NodeKind::textField;
        if (!isControl) return true;
        if (!n.isEnabled()) {
            std::string title = n.semantics.accessibilityLabel.value_or(
                n.kind == NodeKind::textField ? n.as<TextFieldData>().placeholder : n.joinedText());
            out.push_back(title);
        }
        return n.kind != NodeKind::toggle && n.kind != NodeKind::picker;
    });
    return out;
}

bool Inspector::pressShortcut(std::string_view key) {
    const Node* b = find([&](const Node& n) {
        return n.kind == NodeKind::button && n.as<ButtonData>().shortcut && n.as<ButtonData>().shortcut->key == key;
    });
    if (!b || !b->isEnabled()) return false;
    if (auto a = b->as<ButtonData>().action) a();
    acted();
    return true;
}

std::optional<Font> Inspector::fontOf(std::string_view t) {
    const Node* n = text(t);
    if (!n) return std::nullopt;
    return n->as<TextData>().font;
}

std::optional<ShapeStyle> Inspector::styleOf(std::string_view t) {
    const Node* n = text(t);
    if (!n) return std::nullopt;
    return n->as<TextData>().style;
}

std::optional<Color> Inspector::colorOf(std::string_view t) {
    auto s = styleOf(t);
    if (!s || !s->color()) return std::nullopt;
    return *s->color();
}

const Node* Inspector::ancestorOf(const Node& target, NodeKind kind) {
    std::vector<const Node*> path;
    if (!pathTo(root(), target, path)) return nullptr;
    for (auto it = path.rbegin() + 1; it != path.rend(); ++it)
        if ((*it)->kind == kind) return *it;
    return nullptr;
}

double Inspector::opacityAround(const Node& node) {
    std::vector<const Node*> path;
    if (!pathTo(root(), node, path)) return 1;
    double o = 1;
    for (const auto* n : path)
        if (n->kind == NodeKind::opacity) o *= n->as<OpacityData>().value;
    return o;
}

std::vector<const Presentation*> Inspector::presentations() { return graph_.presentations(); }

bool Inspector::hasSheet() {
    for (const auto* p : graph_.presentations())
        if (p->kind == Presentation::Kind::sheet || p->kind == Presentation::Kind::popover) return true;
    return false;
}

Inspector Inspector::sheet() {
    for (const auto* p : graph_.presentations())
        if (p->kind == Presentation::Kind::sheet || p->kind == Presentation::Kind::popover)
            return Inspector(graph_, p->identity);
    return Inspector(graph_, "(no sheet)");
}

bool Inspector::dismissSheet() {
    for (const auto* p : graph_.presentations())
        if (p->kind == Presentation::Kind::sheet || p->kind == Presentation::Kind::popover) {
            p->dismiss();
            acted();
            return true;
        }
    return false;
}

const Presentation* Inspector::alert() {
    for (const auto* p : graph_.presentations())
        if (p->kind == Presentation::Kind::alert || p->kind == Presentation::Kind::confirmationDialog) return p;
    return nullptr;
}

Inspector Inspector::alertContent() {
    const Presentation* a = alert();
    return Inspector(graph_, a ? a->identity : "(no alert)");
}

bool Inspector::pressAlertButton(std::string_view title) {
    if (!alert()) return false;
    return alertContent().press(title);
}

}  // namespace platform::ui
