#pragma once
// Looking into a rendered tree the way a person would use it: find a text, press a button by its title,
// flip a toggle, type into a field, choose in a picker, read what is disabled, read a text's font and
// colour, work the sheets and alerts that are up.
//
//     ViewGraph graph([&] { return HomeLayout(state, actions); });
//     Inspector ui(graph);
//     EXPECT_TRUE(ui.hasText("Vestagon is off."));
//     EXPECT_TRUE(ui.press("Turn on Vestagon"));
//     EXPECT_EQ(ui.colorOf("Vestagon is off."), Theme::ink);
//
// Every question renders the graph first when something changed, and every action marks it changed, so an
// action's effect is seen at once.
// Hidden views are not looked at. Actions answer false when the control is missing or disabled.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Node.h"
#include "platform/ui/ViewGraph.h"

namespace platform::ui {

class Inspector {
public:
    explicit Inspector(ViewGraph& graph);
    /// Looks only inside the presentation of that identity (a sheet, alert or dialog).
    Inspector(ViewGraph& graph, std::string presentation);

    ViewGraph& graph() { return graph_; }
    /// The tree looked at: the window's own or the presentation's content.
    const Node& root();

    // Finding
    std::vector<std::string> texts();
    bool hasText(std::string_view text);
    /// The first shown text node with exactly this text.
    const Node* text(std::string_view text);
    /// The first shown text containing `part`.
    const Node* textContaining(std::string_view part);
    /// The first node drawn by a component of that name ("StatusCard").
    const Node* component(std::string_view name);
    std::vector<const Node*> components(std::string_view name);
    /// The first node (depth first) matching `test`.
    template <class F>
    const Node* find(F test) {
        const Node* found = nullptr;
        visitShown(root(), [&](const Node& n) {
            if (found) return false;
            if (test(n)) {
                found = &n;
                return false;
            }
            return true;
        });
        return found;
    }
    const Node* byIdentity(std::string_view identity);
    /// A node whose accessibility label is `label`.
    const Node* byAccessibilityLabel(std::string_view label);

    // Controls, found by their title (the text of their label, or their accessibility label)
    const Node* button(std::string_view title);
    const Node* toggle(std::string_view title);
    const Node* picker(std::string_view title);
    /// A text field by its placeholder or accessibility label; "" finds the first field.
    const Node* field(std::string_view placeholderOrLabel);
    bool press(std::string_view title);
    /// Flips a toggle (through its style's button, as a click would).
    bool flip(std::string_view title);
    std::optional<bool> isOn(std::string_view title);
    bool choose(std::string_view pickerTitle, std::string_view optionTitle);
    bool type(std::string_view field, std::string text);
    /// Sets the date of a date picker found by its label.
    bool setDate(std::string_view label, platform::Date date);
    /// Return in a field: its submit action.
    bool submit(std::string_view field);
    bool tap(const Node* node);
    /// True when the control of that title is there and disabled.
    bool isDisabled(std::string_view title);
    /// Titles of every disabled button, toggle and field.
    std::vector<std::string> disabledControls();
    /// Runs the button that answers a key ("escape", "return", or a character).
    bool pressShortcut(std::string_view key);

    // Looks of a text
    std::optional<Font> fontOf(std::string_view text);
    std::optional<ShapeStyle> styleOf(std::string_view text);
    /// The colour of a text drawn in a plain colour.
    std::optional<Color> colorOf(std::string_view text);
    /// Product of the opacities around a node.
    double opacityAround(const Node& node);

    // Presentations
    std::vector<const Presentation*> presentations();
    bool hasSheet();
    /// An inspector of the outermost sheet (or popover) that is up; ADD_FAILURE-free: check hasSheet first.
    Inspector sheet();
    bool dismissSheet();
    /// The outermost alert or confirmation dialog that is up.
    const Presentation* alert();
    Inspector alertContent();
    /// Presses a button of the alert or dialog that is up.
    bool pressAlertButton(std::string_view title);

private:
    template <class F>
    void visitShown(const Node& n, F&& f) {
        if (n.kind == NodeKind::hidden) return;
        if (!f(n)) return;
        if (const Node* variant = n.shownVariant()) return visitShown(*variant, f);
        for (const auto& c : n.children) visitShown(*c, f);
    }
    const Node* control(NodeKind kind, std::string_view title);
    /// After an action: the next question renders again.
    void acted();
    const Node* ancestorOf(const Node& target, NodeKind kind);
    ViewGraph& graph_;
    std::string presentation_;
};

}  // namespace platform::ui
