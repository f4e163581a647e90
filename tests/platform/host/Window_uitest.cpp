#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>

#include <fstream>
#include <string>
#include <thread>

#include "platform/host/Accessibility.h"
#include "platform/host/ImageCache.h"
#include "platform/host/MemoryRelief.h"
#include "platform/host/MenuBuilder.h"
#include "platform/host/QtConvert.h"
#include "platform/host/QtTextMeasurer.h"
#include "platform/host/TrayIcon.h"
#include "platform/host/Window.h"
#include "platform/runtime/Published.h"
#include "platform/ui/FontCatalog.h"
#include "platform/ui/Inspector.h"
#include "shared/Theme.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/WindowButtons.h"

using namespace platform;
using namespace platform::ui;
using platform::host::Window;
using testsupport::buttonTitled;
using testsupport::drainEvents;
using testsupport::PaintedAreas;
using testsupport::typeKeys;

namespace {

class WindowTest : public testsupport::OffscreenUiTest {};

void click(QWidget* w) {
    if (!w) return;
    QPointF at = QRectF(w->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

struct Profile : ObservableObject {
    Published<std::string> name{this, ""};
    Published<int> ticks{this, 0};
};

TEST_F(WindowTest, ATextFieldKeepsItsTextAndFocusAcrossRenders) {
    Profile profile;
    Window window([&] {
        return VStack({Text("ticks " + std::to_string(profile.ticks.get())),
                       when(profile.ticks.get() > 0, Text("a line before the field")),
                       TextField("Name", Binding<std::string>([&] { return profile.name.get(); },
                                                              [&](std::string v) { profile.name = v; }))
                           .frame({.width = 200})})
            .padding(20);
    });
    window.graph().observe(profile);
    window.show();
    window.widget()->activateWindow();
    drainEvents();

    Inspector ui(window.graph());
    auto* field = qobject_cast<QLineEdit*>(window.widgetFor(ui.field("Name")->identity));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    typeKeys(field, "Ann");
    drainEvents();
    EXPECT_EQ(profile.name.get(), "Ann");

    profile.ticks = 1;  // a change elsewhere: the tree is rebuilt, a line appears above the field
    drainEvents();
    EXPECT_TRUE(ui.hasText("ticks 1"));
    EXPECT_TRUE(ui.hasText("a line before the field"));
    EXPECT_EQ(window.widgetFor(ui.field("Name")->identity), field);
    EXPECT_EQ(field->text(), "Ann");
    EXPECT_TRUE(field->hasFocus());
    typeKeys(field, "a");
    drainEvents();
    EXPECT_EQ(profile.name.get(), "Anna");
    EXPECT_EQ(field->cursorPosition(), 4);
}

TEST_F(WindowTest, ARenderPaintsAgainOnlyWhatItDrawsDifferently) {
    Profile profile;
    Window window(
        [&] {
            std::string ticks = std::to_string(profile.ticks.get());
            return VStack(HAlign::leading, 20,
                          {Text("ticks " + ticks).accessibilityLabel("ticks"),
                           Text("stays").accessibilityLabel("stays"), Button("Open", [] {}).accessibilityLabel("open"),
                           ScrollView(VStack(HAlign::leading, 20,
                                             {Text("row " + ticks).accessibilityLabel("row"),
                                              Text("row that stays").accessibilityLabel("row that stays")})
                                          .frame({.maxWidth = infinity, .alignment = Alignment::topLeading}))
                               .frame(200, 100)})
                .padding(20);
        },
        {.size = Size{260, 300}});
    window.graph().observe(profile);
    window.show();
    drainEvents();
    auto* scroll = qobject_cast<QScrollArea*>(window.widgetFor(
        Inspector(window.graph()).find([](const Node& n) { return n.kind == NodeKind::scroll; })->identity));
    ASSERT_NE(scroll, nullptr);
    PaintedAreas root(window.widget()), content(scroll->widget());
    const auto frame = [&](const std::string& label, QWidget* in) {
        QRect r = host::toQRect(Inspector(window.graph()).byAccessibilityLabel(label)->frame).toAlignedRect();
        return in == window.widget() ? r : r.translated(-scroll->widget()->mapTo(window.widget(), QPoint()));
    };

    profile.ticks = 1;
    drainEvents();
    ASSERT_TRUE(Inspector(window.graph()).hasText("ticks 1"));
    EXPECT_TRUE(root.painted.contains(frame("ticks", window.widget())));
    EXPECT_FALSE(root.painted.intersects(frame("stays", window.widget())));
    EXPECT_FALSE(root.painted.intersects(frame("open", window.widget()))) << "nor the controls laid over it";
    EXPECT_LT(root.painted.boundingRect().width(), 150) << "not the whole window";
    // In the scroll view too: the row that changed, not its neighbour.
    EXPECT_TRUE(content.painted.contains(frame("row", scroll->widget())));
    EXPECT_FALSE(content.painted.intersects(frame("row that stays", scroll->widget())));

    // A render that draws the same: nothing is painted.
    root.events = content.events = 0;
    profile.name = "not shown";
    drainEvents();
    EXPECT_GE(window.graph().renderCount(), 3u);
    EXPECT_EQ(root.events, 0);
    EXPECT_EQ(content.events, 0);
}

TEST_F(WindowTest, PaintingPartOfAWindowDrawsThereWhatPaintingAllOfItDraws) {
    Window window([] {
        return VStack(12, {Text("Guarding since 9:12").font(Font::system(17, FontWeight::semibold)),
                           HStack({SystemImage("camera").font(Font::system(22)), Text("Camera ready")})
                               .padding(10)
                               .background(RoundedRectangle(8).fill(Color::white))
                               .shadow(Color::black.opacity(0.4), 6, 0, 3),
                           Rectangle().fill(Color::rgb(0x3366FF)).frame(60, 12).rotationEffect(30),
                           Circle().stroke(Color::rgb(0xFF0000), 4).frame(30, 30), Divider()})
            .padding(24);
    });
    window.show();
    drainEvents();
    QWidget* w = window.widget();
    QImage whole(w->size(), QImage::Format_ARGB32_Premultiplied);
    w->render(&whole);
    // Bands across the window, each cutting through some views and missing others.
    for (int y = 0; y < w->height(); y += 5) {
        const QRect band(0, y, w->width(), 3);
        QImage part(w->size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        w->render(&part, band.topLeft(), QRegion(band));
        for (int py = band.top(); py <= band.bottom() && py < w->height(); ++py)
            for (int px = 0; px < w->width(); ++px)
                ASSERT_EQ(part.pixel(px, py), whole.pixel(px, py)) << "at " << px << "," << py;
    }
}

TEST_F(WindowTest, AFieldEmptiedByItsBindingOverwritesItsCharactersInPlace) {
    Profile profile;
    Window window([&] {
        return SecureField("", Binding<std::string>([&] { return profile.name.get(); },
                                                    [&](std::string v) { profile.name = v; }))
            .accessibilityLabel("Your PIN")
            .frame({.width = 200});
    });
    window.graph().observe(profile);
    window.show();
    drainEvents();
    Inspector ui(window.graph());
    auto* field = qobject_cast<QLineEdit*>(window.widgetFor(ui.byAccessibilityLabel("Your PIN")->identity));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    typeKeys(field, "729461");
    drainEvents();
    ASSERT_EQ(profile.name.get(), "729461");

    // A copy that shares the field's buffer sees what becomes of the characters Qt lets go.
    const QString held = field->text();
    profile.name = "";
    drainEvents();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(held, QString(6, QChar(0)));
}

TEST_F(WindowTest, AssistiveTechnologyFindsTextFieldsByNameAndSetsTheirText) {
    Profile profile;
    std::string pin;
    int writes = 0;
    Window window([&] {
        return VStack({TextField("Name", Binding<std::string>([&] { return profile.name.get(); },
                                                              [&](std::string v) {
                                                                  ++writes;
                                                                  profile.name = v;
                                                              }))
                           .frame({.width = 200}),
                       SecureField("", Binding<std::string>::to(pin))
                           .accessibilityLabel("Your PIN")
                           .frame({.width = 200})})
            .padding(20);
    });
    window.graph().observe(profile);
    window.show();
    drainEvents();

    Inspector ui(window.graph());
    // Named by the hint it shows while empty, or by its label when it has one.
    struct Case {
        const char* name;
        const Node* node;
    };
    for (auto c : {Case{"Name", ui.field("Name")}, Case{"Your PIN", ui.byAccessibilityLabel("Your PIN")}}) {
        ASSERT_NE(c.node, nullptr) << c.name;
        auto* access = QAccessible::queryAccessibleInterface(window.widgetFor(c.node->identity));
        ASSERT_NE(access, nullptr) << c.name;
        EXPECT_EQ(access->text(QAccessible::Name).toStdString(), c.name);
        // A screen reader replaces the whole text in one edit; the field's binding gets it.
        ASSERT_NE(access->editableTextInterface(), nullptr) << c.name;
        access->editableTextInterface()->replaceText(0, 0, "4801");
    }
    drainEvents();
    EXPECT_EQ(profile.name.get(), "4801");
    EXPECT_EQ(pin, "4801");
    EXPECT_EQ(writes, 1);

    // A value the binding changes itself is shown, and not written back.
    profile.name = "Bo";
    drainEvents();
    EXPECT_EQ(qobject_cast<QLineEdit*>(window.widgetFor(ui.field("Name")->identity))->text(), "Bo");
    EXPECT_EQ(writes, 1);
}

TEST_F(WindowTest, ASecureFieldSetByAssistiveTechnologyTellsNoDigitAndOverwritesTheTextItWasGiven) {
    std::string name, pin;
    Window window([&] {
        return VStack(
            {TextField("Name", Binding<std::string>::to(name)).frame({.width = 200}),
             SecureField("", Binding<std::string>::to(pin)).accessibilityLabel("Your PIN").frame({.width = 200})});
    });
    window.show();
    drainEvents();
    Inspector ui(window.graph());
    auto* plain = QAccessible::queryAccessibleInterface(window.widgetFor(ui.field("Name")->identity));
    auto* secure = QAccessible::queryAccessibleInterface(
        window.widgetFor(ui.byAccessibilityLabel("Your PIN")->identity));
    ASSERT_TRUE(plain && secure && plain->editableTextInterface() && secure->editableTextInterface());

    // The bus hands the text over in a buffer of its own; a copy sharing it sees what becomes of it.
    const QString forPlain = QString::fromUtf8("Bo"), forSecure = QString::fromUtf8("729461");
    plain->editableTextInterface()->replaceText(0, 0, forPlain);
    secure->editableTextInterface()->replaceText(0, 0, forSecure);
    drainEvents();
    EXPECT_EQ(name, "Bo");
    EXPECT_EQ(pin, "729461");
    EXPECT_EQ(forPlain, "Bo");
    EXPECT_EQ(forSecure, QString(6, QChar(0)));

    // Read back as a screen reader reads: the plain text, but only the length of the secure one.
    EXPECT_EQ(plain->role(), QAccessible::EditableText);
    EXPECT_EQ(secure->role(), QAccessible::EditableText);
    EXPECT_FALSE(plain->state().passwordEdit);
    EXPECT_TRUE(secure->state().passwordEdit && secure->state().editable);
    EXPECT_EQ(plain->text(QAccessible::Value), "Bo");
    EXPECT_EQ(plain->textInterface()->text(0, 2), "Bo");
    ASSERT_EQ(secure->textInterface()->characterCount(), 6);
    EXPECT_EQ(secure->textInterface()->text(0, 6), "");
    int start = 0, end = 0;
    EXPECT_EQ(secure->textInterface()->textAtOffset(0, QAccessible::LineBoundary, &start, &end), "");
    EXPECT_EQ(secure->text(QAccessible::Value).size(), 6);
    EXPECT_FALSE(secure->text(QAccessible::Value).contains('7'));

    // An edit in the middle, and a deletion, as assistive technology may make them.
    plain->editableTextInterface()->insertText(1, "ea");
    drainEvents();
    EXPECT_EQ(name, "Beao");
    plain->editableTextInterface()->deleteText(0, 1);
    drainEvents();
    EXPECT_EQ(name, "eao");
}

TEST_F(WindowTest, TheLastWindowToGoTakesTheImagesAndFontsItDrewWithIt) {
    auto& images = platform::host::ImageCache::shared();
    int lastGone = 0;
    auto token = runtime().notices().addObserver(platform::host::lastWindowGone, [&](const Notice&) { ++lastGone; });
    const Bitmap picture = Bitmap::filled(40, 30, 0x336699);
    auto first = std::make_unique<Window>([picture] { return View(Image(picture)); },
                                          platform::host::WindowOptions{.title = "one"});
    auto second = std::make_unique<Window>([] { return View(Text("two")); },
                                           platform::host::WindowOptions{.title = "two"});
    first->show();
    second->show();
    drainEvents();
    (void)first->snapshot(1);
    ASSERT_GE(images.count(), 1u) << "the picture was drawn through the cache";
    const QImage textBefore = second->snapshot(1);

    first.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
    EXPECT_EQ(lastGone, 0) << "a window is still open";
    EXPECT_GE(images.count(), 1u);

    second.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
    EXPECT_EQ(lastGone, 1);
    EXPECT_EQ(images.count(), 0u);
    EXPECT_EQ(images.bytes(), 0u);

    // The fonts it drew with were let go too, and the next window draws its text in the same faces.
    auto again = std::make_unique<Window>([] { return View(Text("two")); },
                                          platform::host::WindowOptions{.title = "two"});
    again->show();
    drainEvents();
    EXPECT_EQ(again->snapshot(1), textBefore);
}

/// Written pages of the main thread's stack, in kB.
long long writtenStackKB() {
    std::ifstream smaps("/proc/self/smaps");
    bool inStack = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find('-') < line.find(' ') && line.find(' ') != std::string::npos && !line.ends_with("kB"))
            inStack = line.ends_with("[stack]");
        else if (inStack && line.starts_with("Private_Dirty:"))
            return std::stoll(line.substr(line.find(':') + 1));
    }
    return -1;
}

/// Writes `depth` frames of 4 kB each below the caller's.
[[gnu::noinline]] int writeDeepStack(int depth) {
    volatile char frame[4096];
    for (std::size_t i = 0; i < sizeof frame; i += 512) frame[i] = static_cast<char>(depth);
    return depth == 0 ? frame[0] : writeDeepStack(depth - 1) + frame[512];
}

TEST_F(WindowTest, TheStackPagesADeepCallWroteGoBackWithTheHeapsFreePages) {
    (void)writeDeepStack(128);
    const long long deep = writtenStackKB();
    ASSERT_GE(deep, 512) << "the deep call wrote its frames";
    platform::host::trimHeapSoon();
    drainEvents();
    EXPECT_LT(writtenStackKB(), deep - 384);
    // The stack still works at that depth: a later deep call is given fresh pages.
    EXPECT_EQ(writeDeepStack(128), writeDeepStack(128));
}

TEST_F(WindowTest, TheWindowTakesTheTitleItsViewGivesAndFallsBackToItsOwn) {
    Profile profile;
    Window window(
        [&] {
            View body = Text("pane");
            return profile.name.get().empty() ? body : body.padding(4).navigationTitle(profile.name.get());
        },
        {.title = "Vestagon"});
    window.graph().observe(profile);
    window.show();
    drainEvents();
    EXPECT_EQ(window.widget()->windowTitle(), QString("Vestagon"));
    profile.name = "Devices";
    drainEvents();
    EXPECT_EQ(window.widget()->windowTitle(), QString("Devices"));
    profile.name = "";
    drainEvents();
    EXPECT_EQ(window.widget()->windowTitle(), QString("Vestagon"));
}

TEST_F(WindowTest, ButtonsRunTheirActionsOnTheMainActorByClickAndByShortcut) {
    std::vector<bool> onMain;
    Window window([&] {
        return VStack({Button("Save", [&] { onMain.push_back(runtime().isMainThread()); })
                           .keyboardShortcut(KeyboardShortcut::defaultAction()),
                       Button("Never", [&] { onMain.push_back(false); }).disabled(true)})
            .padding(20);
    });
    window.show();
    window.widget()->activateWindow();
    drainEvents();
    QWidget* save = buttonTitled(window, "Save");
    ASSERT_NE(save, nullptr);
    click(save);
    click(buttonTitled(window, "Never"));
    drainEvents();
    EXPECT_EQ(onMain, (std::vector<bool>{true}));
    EXPECT_EQ(static_cast<QAbstractButton*>(save)->shortcut(), QKeySequence(Qt::Key_Return));
    static_cast<QAbstractButton*>(save)->animateClick();
    for (int i = 0; i < 50 && onMain.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        drainEvents();
    }
    EXPECT_EQ(onMain.size(), 2U);
}

struct Opener {
    static constexpr StateKey<bool> kOpen{"open"};
    View body(ViewContext& ctx) const {
        auto open = ctx.state(kOpen, false);
        return Button("Open", [open] { open.set(true); }).padding(20).sheet(open, [] {
            struct Sheet {
                View body(ViewContext& ctx) const {
                    auto dismiss = ctx.environment().dismiss;
                    return VStack({Text("In the sheet"), Button("Done", [dismiss] { dismiss(); })}).padding(30);
                }
            };
            return Sheet{};
        });
    }
};

TEST_F(WindowTest, ASheetOpensAsAModalChildWindowAndCloses) {
    Window window([] { return Opener{}; });
    window.show();
    drainEvents();
    EXPECT_TRUE(window.presentationWidgets().empty());

    click(buttonTitled(window, "Open"));
    drainEvents();
    auto sheets = window.presentationWidgets();
    ASSERT_EQ(sheets.size(), 1U);
    EXPECT_TRUE(sheets[0]->isVisible());
    EXPECT_EQ(sheets[0]->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheets[0]->parentWidget(), window.widget());

    click(buttonTitled(window, "Done"));
    drainEvents();
    EXPECT_TRUE(window.presentationWidgets().empty());

    // Escape closes it too, through its binding.
    click(buttonTitled(window, "Open"));
    drainEvents();
    ASSERT_EQ(window.presentationWidgets().size(), 1U);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.presentationWidgets()[0], &escape);
    drainEvents();
    EXPECT_TRUE(window.presentationWidgets().empty());
    EXPECT_TRUE(Inspector(window.graph()).button("Open"));
}

TEST_F(WindowTest, SnapshotsShowTheTokensOfTheColourScheme) {
    for (auto [scheme, expected] :
         {std::pair{ColorScheme::light, 0x1F5BFFu}, std::pair{ColorScheme::dark, 0xFF5B2Eu}}) {
        Window window([] { return Fill(vestagon::Theme::accent).frame(40, 30); }, {.colorScheme = scheme});
        QImage image = window.snapshot(2);
        EXPECT_EQ(image.size(), QSize(80, 60));
        EXPECT_EQ(image.pixel(40, 30) & 0xFFFFFFu, expected);
    }
}

TEST_F(WindowTest, TheBrandFaceIsUsedWhenInstalledAndTheSystemSansOtherwise) {
    Font bold = Font::custom("PlusJakartaSans-Bold", 15, TextStyle::body, FontWeight::bold);
    QFont q = platform::host::toQFont(bold);
    if (FontCatalog::shared().has("PlusJakartaSans-Bold"))
        EXPECT_TRUE(q.family().contains("Jakarta"));
    else
        EXPECT_EQ(q.weight(), QFont::Bold);
    QFont missing = platform::host::toQFont(Font::custom("NoSuchFace-Medium", 13, TextStyle::body, FontWeight::medium));
    EXPECT_FALSE(missing.family().contains("NoSuchFace"));
    EXPECT_EQ(missing.weight(), QFont::Medium);
}

TEST_F(WindowTest, AScrollViewScrollsToTheViewItIsAskedFor) {
    std::optional<std::string> target;
    Window window(
        [&] {
            std::vector<int> rows(30);
            for (int i = 0; i < 30; ++i) rows[static_cast<std::size_t>(i)] = i;
            return ScrollView(VStack(0, {ForEach(
                                            rows, [](int i) { return "row-" + std::to_string(i); },
                                            [](int i) { return Text("Row " + std::to_string(i)).frame(180, 30); })}),
                              Binding<std::optional<std::string>>::to(target));
        },
        {.size = Size{200, 120}});
    window.show();
    drainEvents();
    auto* scroll = qobject_cast<QScrollArea*>(window.widgetFor(
        Inspector(window.graph()).find([](const Node& n) { return n.kind == NodeKind::scroll; })->identity));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    target = "row-25";
    window.graph().setNeedsRender();
    drainEvents();
    EXPECT_GT(scroll->verticalScrollBar()->value(), 25 * 30 - 120);
    EXPECT_FALSE(target.has_value());
}

TEST_F(WindowTest, ATimePickerEditsHourAndMinuteAndKeepsTheDay) {
    QDateTime start(QDate(2026, 3, 3), QTime(9, 0));
    auto date = Date::fromSince1970(static_cast<double>(start.toSecsSinceEpoch()));
    Window window([&] { return DatePicker("Start", Binding<Date>::to(date)).padding(10); });
    window.show();
    drainEvents();
    const Node* picker = Inspector(window.graph()).find([](const Node& n) { return n.kind == NodeKind::datePicker; });
    ASSERT_NE(picker, nullptr);
    auto* edit = qobject_cast<QTimeEdit*>(window.widgetFor(picker->identity));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->time(), QTime(9, 0));
    edit->setTime(QTime(17, 45));
    QDateTime now = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(date.since1970()));
    EXPECT_EQ(now.date(), QDate(2026, 3, 3));
    EXPECT_EQ(now.time(), QTime(17, 45));
}

TEST_F(WindowTest, MenusRunTheChosenItem) {
    std::vector<std::string> chosen;
    std::vector<MenuItem> items{MenuItem::button("Turn on Vestagon", [&] { chosen.push_back("on"); }),
                                MenuItem::separator(), MenuItem::button("Quit", [&] { chosen.push_back("quit"); })};
    items[2].shortcut = KeyboardShortcut{"q", EventModifiers::command};
    QMenu menu;
    platform::host::fillMenu(menu, items);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_TRUE(menu.actions()[1]->isSeparator());
    EXPECT_EQ(menu.actions()[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    menu.actions()[2]->trigger();
    EXPECT_EQ(chosen, (std::vector<std::string>{"quit"}));

    platform::host::TrayIcon tray;
    tray.setIcon(Circle().fill(Color::rgb(0xFF4438)));
    tray.setMenu([&] { return items; });
    EXPECT_EQ(tray.currentItems().size(), 3U);
    QImage icon = platform::host::renderView(Circle().fill(Color::rgb(0xFF4438)).frame(22, 22), 2);
    EXPECT_EQ(icon.size(), QSize(44, 44));
    EXPECT_EQ(icon.pixel(22, 22) & 0xFFFFFFu, 0xFF4438u);
}

}  // namespace

TEST_F(WindowTest, AOneLineTextLosesItsCharactersWhereItsTruncationModeSays) {
    TextData text;
    text.text = "firstname.lastname@a-rather-long-domain.example";
    text.font = Font::system(13);
    text.lineLimit = 1;
    struct Case {
        TruncationMode mode;
        bool keepsStart, keepsEnd;
    };
    for (const auto& c : {Case{TruncationMode::tail, true, false}, Case{TruncationMode::middle, true, true},
                          Case{TruncationMode::head, false, true}}) {
        text.truncationMode = c.mode;
        const auto lines = platform::host::layOutText(text, 120, 1);
        const std::string shown = lines.lastLine.toStdString();
        SCOPED_TRACE(shown);
        EXPECT_TRUE(lines.cut);
        EXPECT_NE(shown.find("\u2026"), std::string::npos);
        EXPECT_EQ(shown.rfind("firs", 0) == 0, c.keepsStart);
        EXPECT_EQ(shown.size() >= 4 && shown.compare(shown.size() - 4, 4, "mple") == 0, c.keepsEnd);
    }
    // A text that wraps to two lines is still cut at its end, whatever the mode.
    text.lineLimit = 2;
    text.truncationMode = TruncationMode::middle;
    text.text += " " + text.text + " " + text.text;
    const auto wrapped = platform::host::layOutText(text, 120, 1);
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_EQ(wrapped.lastLine.right(1).toStdString(), "\u2026");
}

namespace {

/// A window whose one button asks before it does something that cannot be undone.
struct Asker {
    int* deleted;
    static constexpr StateKey<bool> kAsking{"asking"};
    View body(ViewContext& ctx) const {
        auto asking = ctx.state(kAsking, false);
        int* count = deleted;
        return Button("Delete…", [asking] { asking.set(true); })
            .padding(20)
            .confirmationDialog("Delete it?", asking, {{"Delete", ButtonRole::destructive, [count] { ++*count; }}},
                                std::string("It can't be undone."), true);
    }
};

void press(QWidget* w, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

}  // namespace

TEST_F(WindowTest, ADialogStartsWithTheFocusOnItsWayOutAndReturnRunsNoDestructiveAction) {
    int deleted = 0;
    Window window([&] { return Asker{&deleted}; });
    window.show();
    drainEvents();
    click(buttonTitled(window, "Delete…"));
    drainEvents();
    ASSERT_EQ(window.presentationWidgets().size(), 1U);
    QWidget* dialog = window.presentationWidgets()[0];
    QWidget* cancel = buttonTitled(window, "Cancel");
    EXPECT_EQ(dialog->focusWidget(), cancel) << "the focus starts on the way out";
    EXPECT_NE(dialog->focusWidget(), buttonTitled(window, "Delete"));

    // Return on the destructive button, and on the dialog itself, runs nothing.
    buttonTitled(window, "Delete")->setFocus(Qt::TabFocusReason);
    press(dialog->focusWidget(), Qt::Key_Return);
    press(dialog, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(deleted, 0) << "Return ran the destructive action";
    ASSERT_EQ(window.presentationWidgets().size(), 1U) << "Return closed the dialog";
    // Return on the way out presses it, as Space does.
    cancel->setFocus(Qt::TabFocusReason);
    press(cancel, Qt::Key_Return);
    drainEvents();
    EXPECT_TRUE(window.presentationWidgets().empty());
    EXPECT_EQ(deleted, 0);
}

namespace {

/// Two steps: a button that goes on and one that leaves, then a field to fill beside the same leaving button.
struct EmailStep {
    static constexpr StateKey<bool> kAsked{"asked"};
    std::string* email;
    View body(ViewContext& ctx) const {
        auto asked = ctx.state(kAsked, false);
        View first = asked.get() ? TextField("name@example.com", Binding<std::string>::to(*email)).id("email")
                                 : Button("Continue with email", [asked] { asked.set(true); }).id("go");
        return VStack({first, Button("Not now", [] {}).id("leave")}).padding(20);
    }
};

}  // namespace

TEST_F(WindowTest, WhenTheFocusedButtonGoesTheFocusGoesToTheFieldToFill) {
    std::string email;
    Window window([&] { return EmailStep{&email}; });
    window.show();
    drainEvents();
    QWidget* go = buttonTitled(window, "Continue with email");
    ASSERT_TRUE(go);
    go->setFocus(Qt::TabFocusReason);
    press(go, Qt::Key_Space);
    drainEvents();
    window.update();
    drainEvents();
    const Node* field = Inspector(window.graph()).find([](const Node& n) { return n.kind == NodeKind::textField; });
    ASSERT_TRUE(field);
    EXPECT_EQ(window.widget()->focusWidget(), window.widgetFor(field->identity)) << "not on the field to fill";
    EXPECT_NE(window.widget()->focusWidget(), buttonTitled(window, "Not now"));
}

TEST_F(WindowTest, TheTimePickerShowsHourAndMinuteWhole) {
    QDateTime start(QDate(2026, 3, 3), QTime(9, 0));
    auto date = Date::fromSince1970(static_cast<double>(start.toSecsSinceEpoch()));
    Window window([&] { return DatePicker("", Binding<Date>::to(date)).labelsHidden().padding(10); });
    window.show();
    drainEvents();
    const Node* picker = Inspector(window.graph()).find([](const Node& n) { return n.kind == NodeKind::datePicker; });
    ASSERT_NE(picker, nullptr);
    auto* edit = qobject_cast<QTimeEdit*>(window.widgetFor(picker->identity));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->displayFormat().contains('s')) << edit->displayFormat().toStdString();
    EXPECT_EQ(edit->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_GE(edit->width(), edit->sizeHint().width()) << edit->text().toStdString() << " does not fit";
}

TEST_F(WindowTest, ScrollBarsTakeTheWindowsAppearance) {
    std::vector<View> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(Text("Row " + std::to_string(i)).frame({.height = 24}));
    Window window([&] { return ScrollView(VStack(std::move(rows))).frame(200, 160); },
                  {.colorScheme = ColorScheme::dark});
    window.show();
    drainEvents();
    const QImage shot = window.snapshot();
    int light = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = shot.width() - 12; x < shot.width(); ++x)
            if (shot.pixelColor(x, y).lightness() > 170) ++light;
    EXPECT_EQ(light, 0) << "a light scroll bar in the dark";
}

TEST_F(WindowTest, AnOpenMenuIsListedUnderTheApplicationForAssistiveTechnology) {
    platform::host::installAccessibility();
    QMenu menu;
    menu.addAction("Settings…");
    menu.popup(QPoint(0, 0));
    drainEvents();
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(app);
    QAccessibleInterface* found = nullptr;
    for (int i = 0; i < app->childCount(); ++i)
        if (auto* child = app->child(i); child && child->object() == &menu) found = child;
    ASSERT_TRUE(found) << "the open menu is not under the application";
    EXPECT_EQ(found->parent()->object(), qApp);
    ASSERT_GE(found->childCount(), 1);
    EXPECT_EQ(found->child(0)->text(QAccessible::Name), "Settings…");
    menu.close();
    drainEvents();
    for (int i = 0; i < app->childCount(); ++i) EXPECT_NE(app->child(i)->object(), &menu);
}

TEST_F(WindowTest, AWrappedTextMeasuredAgainAtItsOwnWidthWrapsTheSame) {
    // A row gives its text the width the text reported for the room first offered: it must come out the same.
    platform::host::QtTextMeasurer measurer;
    TextData text;
    text.font = vestagon::Theme::bodyFont;
    text.lineSpacing = 3;
    for (const char* words : {"Turn Vestagon on from the tray, then lock your computer and step away.",
                              "If anyone unlocks it, Vestagon takes a photo, then a 5-second video if video is on, "
                              "and a window tells them so. With the computer's built-in camera, the green light comes "
                              "on."}) {
        text.text = words;
        for (double room = 180; room <= 420; room += 3) {
            const Size first = measurer.measure(text, room, 1);
            const Size again = measurer.measure(text, first.width, 1);
            EXPECT_EQ(again.height, first.height) << words << " at " << room;
            EXPECT_EQ(again.width, first.width) << words << " at " << room;
        }
    }
}
