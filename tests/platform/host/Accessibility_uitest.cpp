// A window as a screen reader meets it: the window a frame, its painted texts labels and headings kept up to
// date across renders, its checkboxes and switches check boxes with their state.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QScrollArea>

#include <functional>

#include "platform/host/Window.h"
#include "platform/runtime/Published.h"
#include "platform/ui/Inspector.h"
#include "tests/support/OffscreenUi.h"

using namespace platform;
using namespace platform::ui;
using platform::host::Window;
using testsupport::drainEvents;

namespace {

class AccessibilityTest : public testsupport::OffscreenUiTest {};

struct Form : ObservableObject {
    Published<bool> remember{this, false};
    Published<bool> agreed{this, false};
    Published<std::string> problem{this, ""};
};

/// "role: name" of every element under `node` that has no widget of its own (the painted texts).
std::vector<std::string> paintedChildren(QAccessibleInterface* node) {
    std::vector<std::string> out;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child || child->object()) continue;
        const char* role = child->role() == QAccessible::Heading      ? "heading"
                           : child->role() == QAccessible::StaticText ? "label"
                                                                      : "?";
        out.push_back(std::string(role) + ": " + child->text(QAccessible::Name).toStdString());
    }
    return out;
}

QAccessibleInterface* buttonIn(Window& window, const Node* around) {
    const Node* button = nullptr;
    around->visit([&](const Node& n) {
        if (!button && n.kind == NodeKind::button) button = &n;
        return !button;
    });
    return button ? QAccessible::queryAccessibleInterface(window.widgetFor(button->identity)) : nullptr;
}

TEST_F(AccessibilityTest, TheWindowIsAFrameAndItsPaintedTextsAreLabelsAndHeadingsThatFollowEachRender) {
    Form form;
    Window window(
        [&] {
            return VStack({Text("Choose a PIN").accessibilityAddTraits(traitHeader), Text("Six digits."),
                           when(!form.problem.get().empty(), Text(form.problem.get())), Text(" "),
                           Text("faded").opacity(0), Button("Go", [] {}), Text("hidden").accessibilityHidden(),
                           ScrollView(Text("Scrolled")).frame({.width = 100, .height = 40})})
                .padding(20);
        },
        {.title = "Set-up"});
    window.graph().observe(form);
    window.show();
    drainEvents();

    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window.widget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name).toStdString(), "Set-up");
    // A button's title names the button, a blank, faded or hidden text is not read, and a scroll view's
    // texts are its content's.
    using Texts = std::vector<std::string>;
    EXPECT_EQ(paintedChildren(frame), (Texts{"heading: Choose a PIN", "label: Six digits."}));
    auto* scroll = qobject_cast<QScrollArea*>(window.widgetFor(
        Inspector(window.graph()).find([](const Node& n) { return n.kind == NodeKind::scroll; })->identity));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(paintedChildren(QAccessible::queryAccessibleInterface(scroll->widget())), (Texts{"label: Scrolled"}));
    // Each text element knows its place: its parent, its index, where it is on screen.
    QAccessibleInterface* heading = frame->child(frame->childCount() - 2);
    ASSERT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->parent(), frame);
    EXPECT_EQ(frame->indexOfChild(heading), frame->childCount() - 2);
    EXPECT_TRUE(heading->rect().isValid());
    EXPECT_EQ(frame->childAt(heading->rect().center().x(), heading->rect().center().y()), heading);

    // A refusal comes: it is read after the line above it, and the lines that stayed keep their elements.
    // When it goes, so does its element.
    form.problem = "That PIN is too easy to guess.";
    drainEvents();
    EXPECT_EQ(paintedChildren(frame),
              (Texts{"heading: Choose a PIN", "label: Six digits.", "label: That PIN is too easy to guess."}));
    EXPECT_EQ(frame->child(frame->childCount() - 3), heading);
    form.problem = "";
    drainEvents();
    EXPECT_EQ(paintedChildren(frame), (Texts{"heading: Choose a PIN", "label: Six digits."}));
    EXPECT_EQ(frame->child(frame->childCount() - 2), heading);
}

TEST_F(AccessibilityTest, TogglesAndButtonsMarkedAsTogglingAreCheckBoxesWithTheirState) {
    Form form;
    Window window([&] {
        return VStack(
                   {Toggle("Remember me",
                           Binding<bool>([&] { return form.remember.get(); }, [&](bool on) { form.remember = on; })),
                    Button(Text("I agree"), [&] { form.agreed = !form.agreed.get(); })
                        .buttonStyle(ButtonStyle::plain)
                        .accessibilityAddTraits(traitToggle | (form.agreed.get() ? std::uint32_t{traitSelected} : 0u)),
                    Button("Continue", [] {})})
            .padding(20);
    });
    window.graph().observe(form);
    window.show();
    drainEvents();

    Inspector ui(window.graph());
    // The nodes are asked for again after every render: the tree is made anew.
    struct Case {
        const char* name;
        std::function<const Node*()> around;
        std::function<bool()> isOn;
    };
    const Case cases[] = {
        {"Remember me", [&] { return ui.toggle("Remember me"); }, [&] { return form.remember.get(); }},
        {"I agree", [&] { return ui.button("I agree"); }, [&] { return form.agreed.get(); }},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.around(), nullptr) << c.name;
        QAccessibleInterface* box = buttonIn(window, c.around());
        ASSERT_NE(box, nullptr) << c.name;
        // Named by its title, as a check box that is not ticked yet.
        EXPECT_EQ(box->role(), QAccessible::CheckBox) << c.name;
        EXPECT_EQ(box->text(QAccessible::Name).toStdString(), c.name);
        EXPECT_TRUE(box->state().checkable) << c.name;
        EXPECT_FALSE(box->state().checked) << c.name;
        // The screen reader's toggle ticks it, and the box says so; a second one takes the tick back.
        ASSERT_NE(box->actionInterface(), nullptr) << c.name;
        ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()))
            << c.name;
        for (bool expected : {true, false}) {
            box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            drainEvents();
            box = buttonIn(window, c.around());
            ASSERT_NE(box, nullptr) << c.name;
            EXPECT_EQ(c.isOn(), expected) << c.name;
            EXPECT_EQ(box->state().checked, expected) << c.name;
        }
    }

    // A plain button stays a push button, pressed through its action.
    QAccessibleInterface* button = buttonIn(window, ui.button("Continue"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::PushButton);
    EXPECT_FALSE(button->state().checkable);
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

}  // namespace
