// The keyboard in a host window: which button Escape and Return run, where the focus goes when a request
// disables the control that had it, which field a window starts on, and how the focus shows on a filled capsule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollArea>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/Window.h"
#include "platform/runtime/Published.h"
#include "platform/ui/Inspector.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/WindowButtons.h"

using namespace platform;
using namespace platform::ui;
using platform::host::Window;
using testsupport::buttonTitled;
using testsupport::drainEvents;

namespace {

class WindowKeysTest : public testsupport::OffscreenUiTest {};

/// Runs the event loop for `ms` of real time: a button run by its shortcut is pressed for a moment (Qt's
/// animated click) before it runs.
void pumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        drainEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

/// A key pressed and released on the keyboard while `top` is the active window (Qt tries the window's
/// shortcuts first, unless the widget with the focus claims the key), then waits out a shortcut's click.
void typeKey(QWidget* top, Qt::Key key) {
    top->activateWindow();
    drainEvents();
    QWidget* to = top->focusWidget() ? top->focusWidget() : top;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &up);
    pumpFor(250);
}

/// A press and release of the pointer's first button on `w`.
void clickOn(QWidget* w) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    drainEvents();
}

/// Whether the focus on `control`, which has it, shows: its window's pixels change when the focus leaves it.
bool showsFocus(QWidget* control) {
    QWidget* top = control->window();
    const QImage with = platform::host::snapshotOf(top);
    control->clearFocus();
    drainEvents();
    return platform::host::snapshotOf(top) != with;
}

/// A sheet with a way out of its own (Done, on Escape) around a face that may show with its own (Cancel, on
/// Escape, nested deeper as a face's controls are).
struct SheetWithFace {
    Binding<bool> face;
    std::vector<std::string>* ran;
    View body(ViewContext& ctx) const {
        auto dismiss = ctx.environment().dismiss;
        auto log = ran;
        View content = face.get() ? View(VStack({Text("Enter your PIN"),
                                                 VStack({TextField("PIN", Binding<std::string>::constant("")),
                                                         Button("Cancel", [log] { log->push_back("Cancel"); })
                                                             .keyboardShortcut(KeyboardShortcut::cancelAction())
                                                             .padding(4)})})
                                             .padding(20))
                                  : View(Text("The log"));
        return VStack({content, HStack({Spacer(), Button("Done",
                                                         [log, dismiss] {
                                                             log->push_back("Done");
                                                             if (dismiss) dismiss();
                                                         })
                                                      .keyboardShortcut(KeyboardShortcut::cancelAction())})
                                    .padding(14)});
    }
};

struct SheetOpener {
    static constexpr StateKey<bool> kOpen{"open"};
    Binding<bool> face;
    std::vector<std::string>* ran;
    View body(ViewContext& ctx) const {
        auto open = ctx.state(kOpen, true);
        return Text("Behind").padding(20).sheet(open, [face = face, ran = ran] { return SheetWithFace{face, ran}; });
    }
};

}  // namespace

TEST_F(WindowKeysTest, EscapeRunsTheWayOutOfTheInnermostFaceOrElseOfTheSheet) {
    struct Case {
        const char* name;
        bool face;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"the PIN face on the sheet", true, {"Cancel"}},
        {"the sheet alone", false, {"Done"}},
    };
    for (const auto& c : cases) {
        bool face = c.face;
        std::vector<std::string> ran;
        Window window([&] { return SheetOpener{Binding<bool>::to(face), &ran}; });
        window.show();
        drainEvents();
        ASSERT_EQ(window.presentationWidgets().size(), 1U) << c.name;
        QWidget* sheet = window.presentationWidgets()[0];
        typeKey(sheet, Qt::Key_Escape);
        EXPECT_EQ(ran, c.ran) << c.name;
    }
}

TEST_F(WindowKeysTest, ReturnPressesTheFocusedButtonButNeverADestructiveOne) {
    struct Case {
        const char* name;
        const char* focused;  // none: no button has the focus
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"a plain button", "Later", {"Later"}},
        {"a destructive button", "Delete", {}},
        {"no button: the window's Return", nullptr, {"Save"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ran;
        Window window([&] {
            return VStack({Button("Later", [&] { ran.push_back("Later"); }),
                           Button(
                               "Delete", [&] { ran.push_back("Delete"); }, ButtonRole::destructive),
                           Button("Save", [&] { ran.push_back("Save"); })
                               .keyboardShortcut(KeyboardShortcut::defaultAction())})
                .padding(20);
        });
        window.show();
        drainEvents();
        if (c.focused)
            buttonTitled(window, c.focused)->setFocus(Qt::TabFocusReason);
        else
            window.widget()->setFocus();
        typeKey(window.widget(), Qt::Key_Return);
        EXPECT_EQ(ran, c.ran) << c.name;
    }
}

TEST_F(WindowKeysTest, TheFocusOnAFilledCapsuleIsARingClearOfItInBothSchemes) {
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::light ? "light" : "dark");
        Window window(
            [&] {
                View label = Text("Continue")
                                 .foregroundColor(Color::white)
                                 .frame({.width = 160, .height = 44})
                                 .background(Capsule().fill(Color::rgb(0x1F5BFF)));
                return VStack({Button(label, [] {}).buttonStyle(ButtonStyle::plain), Button("Not now", [] {})})
                    .padding(20);
            },
            {.colorScheme = scheme});
        window.show();
        window.widget()->activateWindow();
        drainEvents();
        QWidget* capsule = buttonTitled(window, "Continue");
        ASSERT_TRUE(capsule);
        // After a click, the focus put on it (here as Tab would) brings no ring. It starts elsewhere: the window
        // opened with it on the capsule, its first control.
        window.widget()->setFocus();
        clickOn(window.widget());
        const QImage before = window.snapshot();
        capsule->setFocus(Qt::TabFocusReason);
        drainEvents();
        EXPECT_TRUE(window.snapshot() == before) << "a ring after a click";
        window.widget()->setFocus();
        typeKey(window.widget(), Qt::Key_Tab);
        ASSERT_EQ(window.widget()->focusWidget(), capsule);
        const QImage focused = window.snapshot();
        // Around the capsule, just outside it: the ground before, the ring now, all the way round.
        const QRect r = capsule->geometry();
        const QPoint around[] = {{r.center().x(), r.top() - 4},
                                 {r.center().x(), r.bottom() + 4},
                                 {r.left() + r.height() / 2, r.top() - 4},
                                 {r.right() - r.height() / 2, r.bottom() + 4}};
        for (const QPoint& at : around) {
            const QColor was = before.pixelColor(at), now = focused.pixelColor(at);
            const int change = std::abs(was.red() - now.red()) + std::abs(was.green() - now.green()) +
                               std::abs(was.blue() - now.blue());
            EXPECT_GT(change, 150) << "at " << at.x() << "," << at.y() << ": " << was.name().toStdString() << " to "
                                   << now.name().toStdString();
        }
        // The pointer puts it away.
        clickOn(capsule);
        EXPECT_EQ(window.snapshot().pixelColor(around[0]), before.pixelColor(around[0]));
    }
}

namespace {

/// An e-mail form whose request disables it while it runs, beside a way out; once sent, the next step.
struct SendForm : ObservableObject {
    Published<bool> busy{this, false};
    Published<bool> sent{this, false};
    std::string email;
    View body() {
        if (sent.get()) return VStack({Text("Check your inbox"), Button("Open it", [] {}).defaultFocus()}).padding(20);
        return VStack({VStack({TextField("name@example.com", Binding<std::string>::to(email)),
                               Button("Email me a link", [this] { busy = true; })})
                           .disabled(busy.get()),
                       Button("Not now", [] {})})
            .padding(20);
    }
};

/// The form's window, shown and active, with the focus put on the control of that name (a button or the field)
/// as Tab puts it.
std::unique_ptr<Window> openForm(SendForm& form, const std::string& focus) {
    auto window = std::make_unique<Window>([&form] { return form.body(); });
    window->graph().observe(form);
    window->show();
    window->widget()->activateWindow();
    drainEvents();
    Inspector ui(window->graph());
    const Node* node = ui.button(focus) ? ui.button(focus) : ui.field(focus);
    if (QWidget* w = node ? window->widgetFor(node->identity) : nullptr)
        w->setFocus(Qt::TabFocusReason);
    else
        ADD_FAILURE() << "no control " << focus;
    return window;
}

}  // namespace

TEST_F(WindowKeysTest, TheFocusComesBackToTheControlARequestDisabledOnceItFails) {
    for (const char* from : {"Email me a link", "name@example.com"}) {
        SCOPED_TRACE(from);
        SendForm form;
        auto window = openForm(form, from);
        QWidget* control = window->widget()->focusWidget();
        form.busy = true;  // the request is under way
        drainEvents();
        EXPECT_NE(window->widget()->focusWidget(), buttonTitled(*window, "Not now")) << "the focus fell to Not now";
        form.busy = false;  // and failed
        drainEvents();
        EXPECT_EQ(window->widget()->focusWidget(), control);
    }
    {
        SCOPED_TRACE("sent: the next step takes it as any step does");
        SendForm form;
        auto window = openForm(form, "Email me a link");
        form.busy = true;
        drainEvents();
        form.sent = true;
        drainEvents();
        EXPECT_EQ(window->widget()->focusWidget(), buttonTitled(*window, "Open it"));
    }
    {
        SCOPED_TRACE("put elsewhere by the person meanwhile, it stays there");
        SendForm form;
        auto window = openForm(form, "Email me a link");
        form.busy = true;
        drainEvents();
        QWidget* notNow = buttonTitled(*window, "Not now");
        notNow->setFocus(Qt::TabFocusReason);
        form.busy = false;
        drainEvents();
        EXPECT_EQ(window->widget()->focusWidget(), notNow);
    }
}

namespace {

/// A button that opens a sheet whose way out goes on.
struct SheetButton {
    static constexpr StateKey<bool> kOpen{"open"};
    View body(ViewContext& ctx) const {
        auto open = ctx.state(kOpen, false);
        return Button("Open", [open] { open.set(true); }).padding(20).sheet(open, [] {
            return Button("Close", [] {}).defaultFocus().padding(20);
        });
    }
};

}  // namespace

TEST_F(WindowKeysTest, TheFocusTheProgramGivesAfterAKeyShowsAndAfterAClickDoesNot) {
    enum class Then { fails, nextStep, opensASheet };
    struct Case {
        const char* name;
        Then then;
        const char* focused;
    };
    const Case cases[] = {
        {"the request failed: back on its button", Then::fails, "Email me a link"},
        {"the request went: the next step's button", Then::nextStep, "Open it"},
        {"a sheet opened: its way out", Then::opensASheet, "Close"},
    };
    for (const auto& c : cases)
        for (const bool byKey : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (byKey ? ", pressed by Space" : ", clicked"));
            SendForm form;
            auto window = c.then == Then::opensASheet ? std::make_unique<Window>([] { return SheetButton{}; })
                                                      : openForm(form, "Email me a link");
            if (c.then == Then::opensASheet) {
                window->show();
                window->widget()->activateWindow();
                drainEvents();
                buttonTitled(*window, "Open")->setFocus(Qt::TabFocusReason);
            }
            QWidget* button = window->widget()->focusWidget();
            ASSERT_TRUE(button);
            if (byKey)
                typeKey(window->widget(), Qt::Key_Space);
            else
                clickOn(button);
            if (c.then == Then::fails) form.busy = false;
            if (c.then == Then::nextStep) form.sent = true;
            drainEvents();
            QWidget* top = c.then == Then::opensASheet && !window->presentationWidgets().empty()
                               ? window->presentationWidgets()[0]
                               : window->widget();
            top->activateWindow();
            drainEvents();
            QWidget* focused = buttonTitled(*window, c.focused);
            ASSERT_TRUE(focused && QApplication::focusWidget() == focused);
            EXPECT_EQ(showsFocus(focused), byKey);
        }
}

TEST_F(WindowKeysTest, AWindowStartsOnItsTimeFieldAsOnAFieldToFillAndReturnThereSubmits) {
    QDateTime nine(QDate(2026, 3, 3), QTime(9, 0));
    auto date = Date::fromSince1970(static_cast<double>(nine.toSecsSinceEpoch()));
    bool on = true;
    int added = 0;
    Window window([&] {
        auto add = [&added] { ++added; };
        return VStack({Toggle("Weekdays at 9:00", Binding<bool>::to(on)),
                       DatePicker("", Binding<Date>::to(date)).onSubmit(add), Button("Add", add)})
            .padding(20);
    });
    window.show();
    window.widget()->activateWindow();
    drainEvents();
    const Node* picker = Inspector(window.graph()).find([](const Node& n) { return n.kind == NodeKind::datePicker; });
    ASSERT_TRUE(picker);
    EXPECT_EQ(window.widget()->focusWidget(), window.widgetFor(picker->identity));
    typeKey(window.widget(), Qt::Key_Return);
    EXPECT_EQ(added, 1);
}

namespace {

/// Which step a window shows.
struct Step : ObservableObject {
    Published<int> number{this, 0};
};

}  // namespace

TEST_F(WindowKeysTest, TheFocusStartsOnWhatTheWindowShows) {
    // The preferred control of a window that opens, or of the next step it shows, lies below the part a scroll
    // view shows: a button gives way to the first control shown, a field to fill is scrolled to.
    struct Case {
        const char* name;
        bool fieldBelow;
        bool afterAStep;
        const char* focused;
    };
    const Case cases[] = {
        {"a button below, as the window opens", false, false, "Email alerts"},
        {"a button below, in the next step", false, true, "Email alerts"},
        {"a field below", true, false, "Name"},
    };
    for (const auto& c : cases) {
        std::string name;
        Step step;
        step.number = c.afterAStep ? 0 : 1;
        Window window(
            [&] {
                if (step.number.get() == 0) return View(Button("Continue", [] {}).defaultFocus());
                std::vector<View> rows{Text("Vestagon is off.").frame(180, 30), Button("Email alerts", [] {})};
                for (int i = 0; i < 20; ++i) rows.push_back(Text("Row " + std::to_string(i)).frame(180, 30));
                rows.push_back(c.fieldBelow ? View(TextField("Name", Binding<std::string>::to(name)).frame(180, 30))
                                            : View(Button("Turn on", [] {}).defaultFocus()));
                return ScrollView(VStack(0, std::move(rows)));
            },
            {.size = Size{200, 160}});
        window.graph().observe(step);
        window.show();
        window.widget()->activateWindow();
        drainEvents();
        step.number = 1;
        drainEvents();
        Inspector ui(window.graph());
        const Node* expected = c.fieldBelow ? ui.field(c.focused) : ui.button(c.focused);
        ASSERT_TRUE(expected) << c.name;
        QWidget* focused = window.widget()->focusWidget();
        EXPECT_EQ(focused, window.widgetFor(expected->identity)) << c.name;
        auto* scroll = qobject_cast<QScrollArea*>(
            window.widgetFor(ui.find([](const Node& n) { return n.kind == NodeKind::scroll; })->identity));
        ASSERT_TRUE(scroll && focused) << c.name;
        const int top = focused->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        EXPECT_TRUE(top >= 0 && top + focused->height() <= scroll->viewport()->height())
            << c.name << ": at " << top << ", the view shows 0 to " << scroll->viewport()->height();
    }
}

namespace {

/// A pane whose button opens a proof's face in its place beside it, which a submitted field closes; the field
/// takes the focus by the host's rule, or asks for it through its focus binding.
struct ProofPane {
    static constexpr StateKey<bool> kAsking{"asking"};
    static constexpr StateKey<bool> kFocused{"focused"};
    bool bindsFocus;
    View body(ViewContext& ctx) const {
        auto asking = ctx.state(kAsking, false);
        View field = TextField("PIN", Binding<std::string>::constant("")).onSubmit([asking] { asking.set(false); });
        if (bindsFocus) field = field.focused(ctx.state(kFocused, true));
        View pane = asking.get() ? field : View(Text("The history"));
        return HStack({VStack({Button("Unlocks", [asking] { asking.set(true); }), Button("Simple", [] {})}), pane})
            .padding(20);
    }
};

}  // namespace

TEST_F(WindowKeysTest, AFaceThatTookTheFocusGivesItBackWhenItGoes) {
    for (const bool bindsFocus : {false, true}) {
        SCOPED_TRACE(bindsFocus ? "the field asks for the focus" : "the host gives the field the focus");
        Window window([bindsFocus] { return ProofPane{bindsFocus}; });
        window.show();
        window.widget()->activateWindow();
        drainEvents();
        QWidget* unlocks = buttonTitled(window, "Unlocks");
        unlocks->setFocus(Qt::TabFocusReason);
        typeKey(window.widget(), Qt::Key_Space);
        const Node* pin = Inspector(window.graph()).field("PIN");
        ASSERT_TRUE(pin);
        ASSERT_EQ(window.widget()->focusWidget(), window.widgetFor(pin->identity));

        typeKey(window.widget(), Qt::Key_Return);  // proved
        ASSERT_FALSE(Inspector(window.graph()).field("PIN"));
        EXPECT_EQ(window.widget()->focusWidget(), unlocks) << "not back where it was";
    }
}

TEST_F(WindowKeysTest, WithNothingToPreferTheFocusStartsOnTheFirstControlShownNeitherASwitchNorAFieldKeptForChoice) {
    bool on = true;
    std::string name = "Desk";
    Window window([&] {
        return VStack({Toggle("Alerts", Binding<bool>::to(on)),
                       TextField("Name", Binding<std::string>::to(name)).noDefaultFocus(), Button("Sign in", [] {}),
                       Button("Quit", [] {})})
            .padding(20);
    });
    window.show();
    window.widget()->activateWindow();
    drainEvents();
    QWidget* focused = window.widget()->focusWidget();
    EXPECT_EQ(focused, buttonTitled(window, "Sign in"))
        << "on a " << (focused ? focused->metaObject()->className() : "nothing");
}

namespace {

/// A pane whose button gives way to a proof's field, and, once it is submitted, to the open pane with its action
/// marked; a sidebar button beside it.
struct PaneGivingWayToAProof {
    static constexpr StateKey<int> kStep{"step"};
    View body(ViewContext& ctx) const {
        auto step = ctx.state(kStep, 0);
        View pane = step.get() == 0 ? View(Button("That was me", [step] { step.set(1); }))
                    : step.get() == 1
                        ? View(TextField("PIN", Binding<std::string>::constant("")).onSubmit([step] { step.set(2); }))
                        : View(
                              VStack({Button("Delete all", [] {}), Button("Confirm it was me", [] {}).defaultFocus()}));
        return HStack({Button("Dashboard", [] {}), pane}).padding(20);
    }
};

}  // namespace

TEST_F(WindowKeysTest, AProofAskedForByAClickOnAButtonThatWentLeavesTheFocusOnThePanesAction) {
    Window window([] { return PaneGivingWayToAProof{}; });
    window.show();
    window.widget()->activateWindow();
    drainEvents();
    buttonTitled(window, "Dashboard")->setFocus(Qt::TabFocusReason);
    clickOn(buttonTitled(window, "That was me"));
    const Node* pin = Inspector(window.graph()).field("PIN");
    ASSERT_TRUE(pin);
    ASSERT_EQ(window.widget()->focusWidget(), window.widgetFor(pin->identity));

    typeKey(window.widget(), Qt::Key_Return);  // proved
    EXPECT_EQ(window.widget()->focusWidget(), buttonTitled(window, "Confirm it was me"))
        << "not on the pane's action but on "
        << (window.widget()->focusWidget() ? window.widget()->focusWidget()->accessibleName().toStdString() : "none");
}

TEST_F(WindowKeysTest, TabStopsOnlyOnControlsAndScrollsToThoseInAScrollView) {
    Window window(
        [] {
            std::vector<View> rows{Button("First inside", [] {})};
            for (int i = 0; i < 12; ++i) rows.push_back(Text("Row " + std::to_string(i)).frame(180, 30));
            rows.push_back(Button("Last inside", [] {}));
            return VStack({Button("Before", [] {}), ScrollView(VStack(0, std::move(rows))).frame(200, 120),
                           Button("After", [] {})})
                .padding(20);
        },
        {.size = Size{240, 260}});
    window.show();
    window.widget()->activateWindow();
    drainEvents();
    buttonTitled(window, "After")->setFocus(Qt::TabFocusReason);
    auto* scroll = qobject_cast<QScrollArea*>(window.widgetFor(
        Inspector(window.graph()).find([](const Node& n) { return n.kind == NodeKind::scroll; })->identity));
    ASSERT_TRUE(scroll);
    // Back into the scroll view from below, to the control out of its sight; on through it and out, and in again.
    const std::pair<Qt::Key, const char*> steps[] = {{Qt::Key_Backtab, "Last inside"},
                                                     {Qt::Key_Backtab, "First inside"},
                                                     {Qt::Key_Backtab, "Before"},
                                                     {Qt::Key_Tab, "First inside"}};
    for (const auto& [key, next] : steps) {
        typeKey(window.widget(), key);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, buttonTitled(window, next))
            << "the focus went to a " << (focused ? focused->metaObject()->className() : "nothing") << ", not " << next;
        if (scroll->isAncestorOf(focused)) {
            const int top = focused->mapTo(scroll->viewport(), QPoint(0, 0)).y();
            EXPECT_TRUE(top >= 0 && top + focused->height() <= scroll->viewport()->height())
                << next << " at " << top << ", the view shows 0 to " << scroll->viewport()->height();
        }
    }
}

namespace {

/// A button in a scroll view that opens a popover with a control of its own.
struct PopoverButton {
    static constexpr StateKey<bool> kPlaying{"playing"};
    View body(ViewContext& ctx) const {
        auto playing = ctx.state(kPlaying, false);
        View play = Button("Play", [playing] { playing.set(true); }).popover(playing, [] {
            return Button("Pause", [] {}).padding(20);
        });
        return VStack({Button("Back", [] {}), ScrollView(VStack({Text("The unlock"), play}))}).padding(20);
    }
};

}  // namespace

TEST_F(WindowKeysTest, APopoverClosedByEscapeGivesTheFocusBackToItsButton) {
    Window window([] { return PopoverButton{}; }, {.size = Size{240, 200}});
    window.show();
    window.widget()->activateWindow();
    drainEvents();
    QWidget* play = buttonTitled(window, "Play");
    play->setFocus(Qt::TabFocusReason);
    typeKey(window.widget(), Qt::Key_Space);
    ASSERT_EQ(window.presentationWidgets().size(), 1U);
    typeKey(window.presentationWidgets()[0], Qt::Key_Escape);
    ASSERT_TRUE(window.presentationWidgets().empty());
    window.widget()->activateWindow();
    drainEvents();
    ASSERT_EQ(QApplication::focusWidget(), play);
    EXPECT_TRUE(showsFocus(play));
}
