#pragma once
// The real program on a private desktop, driven only from outside, as its owner and the desktop do: its
// windows through the accessibility bus (buttons pressed and fields filled by their accessible names, the
// way assistive technology does), its tray item through the status notifier's menu, its links through
// `gio open`, signals, and what it leaves in files and sends to the loopback web service. Every wait is
// real and bounded.
//
//   testsupport::PrivateDesktop desktop({.x11 = true, .accessibility = true});
//   if (auto why = testsupport::GuardedProgram::missing(desktop)) GTEST_SKIP() << *why;
//   testsupport::GuardedProgram program(desktop);
//   ASSERT_TRUE(program.startGuarded()) << program.failure();   // first start, set-up, sign-in, turned on
//
// A step that does not reach its end answers false and leaves what it saw (the window tree, the
// program's log) in failure(). Main thread only.
#include <sys/types.h>

#include <array>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "tests/support/CameraStandIn.h"
#include "tests/support/PrivateDesktop.h"

namespace testsupport {

class GuardedProgram {
public:
    /// What the owner chooses and types while setting up, and types again to prove it is them.
    struct Owner {
        std::string pin = "480137";
        std::string answer = "The Harbour Lights";
        std::string email = "owner@example.com";
        /// A PIN tried first, which the set-up must refuse with its reason read out as a label; none: the
        /// owner's PIN at once.
        std::string easyPIN = {};
    };

    GuardedProgram(PrivateDesktop& desktop, Owner owner);
    explicit GuardedProgram(PrivateDesktop& desktop) : GuardedProgram(desktop, Owner()) {}
    /// A program still running at the end is killed: while guarded it refuses SIGTERM, as it should.
    ~GuardedProgram();
    GuardedProgram(const GuardedProgram&) = delete;
    GuardedProgram& operator=(const GuardedProgram&) = delete;

    /// Why the program can't be driven on this desktop: a piece of the desktop missing, or a way in (the
    /// display with its accessibility bus, `gio`); none when it can.
    static std::optional<std::string> missing(const PrivateDesktop& desktop);

    const Owner& owner() const { return owner_; }
    PrivateDesktop& desktop() { return desktop_; }

    // --- The process -------------------------------------------------------------------------------

    /// Starts the program binary and waits, `seconds` at most, until its tray item is on the status notifier
    /// watcher.
    bool start(const std::vector<std::string>& args = {}, double seconds = 40);
    /// The starts that follow preload the camera stand-in, so that the program meets `camera`'s node.
    void useCamera(const CameraStandIn& camera) { startEnvironment_ = camera.environment(); }
    pid_t pid() const { return pid_; }
    bool running() const;
    /// Sends `signal` to the program (it stays a child of the test: stop() or exited() reaps it).
    bool signal(int signal) const;
    /// Waits up to `seconds` for the program to end by itself: its exit status (128 + signal when a
    /// signal ended it), none while it still runs.
    std::optional<int> exited(double seconds);
    /// Ends the program (`signal`, then SIGKILL after `seconds`); its exit status as exited() gives it.
    std::optional<int> stop(int signal = SIGTERM, double seconds = 10);
    /// What the program wrote to its standard error (its log) so far.
    std::string log() const;

    // --- The desktop's ways in ---------------------------------------------------------------------

    /// Waits until the program shows an element of that AT-SPI role and accessible name ("push button",
    /// "check box", "label", "heading", "frame" for a window, "field" for a text field of either kind).
    bool find(const std::string& role, const std::string& name, double seconds = 20);
    /// Waits until no such element is left.
    bool gone(const std::string& role, const std::string& name, double seconds = 20);
    /// Presses the push button (or the element of `role`: "check box", "menu item") of that accessible name
    /// through its action, waiting for it to appear.
    bool press(const std::string& button, double seconds = 20, const std::string& role = "push button");
    /// The states of the element of that role and name, as assistive technology reads them ("checked",
    /// "enabled", "showing"…, space-separated); empty when none appeared within `seconds`.
    std::string states(const std::string& role, const std::string& name, double seconds = 20) const;
    /// Where the element of that role and name is on the screen: x, y, width, height; none when it did not
    /// appear within `seconds`.
    std::optional<std::array<int, 4>> extents(const std::string& role, const std::string& name,
                                              double seconds = 20) const;
    /// The text an element of that role and name holds (a field's, a time field's); none when none appeared.
    std::optional<std::string> text(const std::string& role, const std::string& name, double seconds = 20) const;
    /// Fills the text field of that accessible name with `text` in one edit, as a screen reader does.
    bool type(const std::string& field, const std::string& text, double seconds = 20);
    /// The program's accessible tree, one "role: name" line per element.
    std::string tree() const;

    /// The labels of the tray menu as the desktop's status area reads them, one a line.
    std::string trayMenu() const;
    /// The labels as the menu holds them now, as an open menu shows them: the program is not asked to build it.
    std::string trayLabels() const;
    /// Sends "clicked" once to the tray menu's item with that label, as soon as the menu offers it (within
    /// `seconds`). `meanwhile`, when given, runs between reading the item off the menu and the click (what
    /// happens while a pointer travels to it); false from it ends the step there.
    bool trayClick(const std::string& label, const std::function<bool()>& meanwhile = {}, double seconds = 20);
    /// Activates the tray item, as the status area does on a left click on the icon.
    bool trayActivate();
    /// Asks the tray item to show its menu, as a status area does on a right click when the item shows its own.
    bool trayContextMenu();
    /// The popups on the screen now (a menu: an X11 window no window manager sees), "<id> <w>x<h>" one a line.
    std::string popups() const;
    /// Presses and releases a key of the keyboard, by its X name ("Escape").
    bool key(const std::string& keysym);
    /// Opens a link the way the desktop does (`gio open`): the program registered itself for its scheme.
    bool openLink(const std::string& url);
    /// Waits until a window of the program is the active one (its frame says "active"), or with `active`
    /// false until none is: the program has seen the focus come or go.
    bool windowActive(bool active = true, double seconds = 10);

    // --- Unlocks -----------------------------------------------------------------------------------

    /// Locks and unlocks the session as a new unlock, and waits until the program has taken it (its log says
    /// the capture began). First waits until the program would take another unlock signal as a new unlock
    /// rather than as the one before: that one's burst is over, and 1.5 s have passed since it was taken
    /// (for an unlock made otherwise, since this call saw it taken).
    /// `seconds` bounds each wait.
    bool unlockAnew(double seconds = 30);
    /// When the last unlockAnew() sent the unlock signal, by the wall clock.
    platform::Date unlockSent() const { return unlockSent_; }
    /// A burst of an unlock the program took still runs: its log says the capture began, not yet that the
    /// burst ended.
    bool bursting() const;
    /// Waits until the burst of every unlock the program took has ended.
    bool burstsOver(double seconds = 30);
    /// Waits until every capture of the unlocks the program took is over, as its log says: each burst, and the
    /// clip that follows the burst of an unlock still in hand (kept or not).
    bool capturesOver(double seconds = 60);

    // --- What the program keeps --------------------------------------------------------------------

    /// state.json as it is on disk; none while it is missing or does not read.
    std::optional<platform::Json> state() const;
    /// Waits until state.json reads and `holds` is true of it.
    bool waitForState(const std::function<bool(const platform::Json&)>& holds, double seconds);
    /// The guard is on: state.json says since when.
    bool guarded() const;

    // --- The owner's road --------------------------------------------------------------------------

    /// The first start's set-up, from the terms to the end of the demo offer: the terms agreed, the PIN
    /// chosen twice, the secret answer set, the fingerprint step passed by, the account signed in by the
    /// e-mailed link, the demo skipped.
    bool onboard();
    /// onboard() up to the demo offer ("I'm ready"), which it leaves on the screen.
    bool onboardToTryIt();
    /// On the account offer: asks for the e-mail link, takes it from the service as the mail would carry
    /// it, opens it with `gio open`, and waits until the program holds the session.
    bool signInByEmailLink();
    /// The tray's "Turn on Vestagon"; waits until state.json and the tray say the guard is on.
    bool turnOn();
    /// start(), onboard() and turnOn(): a first run to guarded.
    bool startGuarded();
    /// The web vault's set-up, whose start the settings record: the browser finishes it on the service's page
    /// and sends the owner back with the vault-ready link; waits until the program took the vault's keys.
    bool finishVaultSetup();
    /// The owner's proof in the guarded window that an unlock opened: the PIN, then the secret answer.
    bool proveInGuardedWindow();
    /// The owner's proof in the quit check (the window a refused quit opens): the PIN, then the answer.
    bool proveInQuitCheck();
    /// The owner's proof on the guarded window's PIN face, already open: the PIN, then the answer.
    bool proveOnPINFace();
    /// The owner's proof that opens the unlock history (the Unlocks pane): the PIN, then the answer.
    bool proveForHistory();

    /// What the last step that answered false saw.
    const std::string& failure() const { return failure_; }

private:
    bool fail(const std::string& what);
    std::string atspi(const std::string& command) const;
    std::string x11(const std::string& command) const;
    std::size_t trayRegistrations() const;
    std::string trayItem() const;
    std::string tray(const std::string& command) const;
    bool provePINAndAnswer(const std::string& where);

    PrivateDesktop& desktop_;
    Owner owner_;
    pid_t pid_ = -1;
    std::string failure_;
    std::vector<std::pair<std::string, std::string>> startEnvironment_;  // only the program's own start
    // When the last unlock made by unlockAnew() was seen taken: the program took it before then.
    std::optional<std::chrono::steady_clock::time_point> unlockTaken_;
    std::size_t begunSeen_ = 0;  // the captures the log told of by then
    platform::Date unlockSent_;

public:
    // --- Other desktops and the keyboard -----------------------------------------------------------

    /// Starts the program binary and waits, `seconds` at most, until `ready` holds: on a desktop whose status
    /// area is not the status notifier watcher (an XEmbed tray), where start() would wait for the item in vain.
    bool startUntil(const std::function<bool()>& ready, double seconds = 40);
    /// How many elements of that role and name the program shows now (an item in each open menu).
    std::size_t count(const std::string& role, const std::string& name) const;
    /// The element that has the keyboard focus now, as "role: name"; "none" when none has.
    std::string focusedElement() const;
};

}  // namespace testsupport
