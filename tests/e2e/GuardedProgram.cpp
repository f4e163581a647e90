#include "tests/e2e/GuardedProgram.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/FakeWebServiceAccountRoutes.h"
#include "tests/support/FakeWebServiceVaultRoutes.h"

namespace testsupport {

namespace {

// The program's name on the accessibility bus.
constexpr const char* applicationName = "Vestagon";

// What the owner sees on the way, as the windows word it.
constexpr const char* termsCheckbox = "I'm 18 or over, and I agree to the Terms of Service and Privacy Policy.";
constexpr const char* emailField = "name@example.com";
constexpr const char* proofPINField = "Enter your Vestagon PIN";
constexpr const char* proofAnswerField = "Answer";
constexpr const char* easyPINRefusal = "That PIN is too easy to guess. Choose another.";

// The capture's lines in the program's log: the first of each unlock's capture (with a clip to follow its
// burst, or none), the end of its burst, and the ends of its clip.
constexpr const char* captureBegins = ":capture clip wanted ";
constexpr const char* clipToFollow = ", state starting\n";
constexpr const char* burstEnds = ":capture burst over in ";
constexpr const char* clipEnds[] = {":capture clip attached to the unlock",
                                    ":capture clip not kept:", ":capture clip saved but its unlock is gone"};
// A second unlock signal within 1.5 s of the program's uptime after an unlock is that unlock again (a tenth
// more for the clocks' readings).
constexpr std::chrono::milliseconds sameUnlock{1600};

std::string seconds(double s) { return std::to_string(s); }

std::string tail(const std::string& text, std::size_t size = 4000) {
    return text.size() <= size ? text : "…" + text.substr(text.size() - size);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

GuardedProgram::GuardedProgram(PrivateDesktop& desktop, Owner owner) : desktop_(desktop), owner_(std::move(owner)) {}

GuardedProgram::~GuardedProgram() {
    if (running()) (void)stop(SIGKILL, 5);
}

std::optional<std::string> GuardedProgram::missing(const PrivateDesktop& desktop) {
    if (desktop.missing()) return desktop.missing();
    if (!desktop.display()) return "the program is driven through its windows: the desktop needs x11 and accessibility";
    if (::access("/usr/bin/gio", X_OK) != 0)
        return "gio is not installed (/usr/bin/gio), which opens the program's links";
    return std::nullopt;
}

// --- The process -------------------------------------------------------------------------------------

bool GuardedProgram::start(const std::vector<std::string>& args, double seconds) {
    const auto before = trayRegistrations();
    {
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const auto& [name, value] : startEnvironment_) env.push_back(std::make_unique<ScopedEnv>(name, value));
        pid_ = desktop_.startProgram(args);
    }
    if (!waitFor([&] { return trayRegistrations() > before || !running(); }, seconds) || !running())
        return fail("the program's tray item did not register");
    return true;
}

bool GuardedProgram::running() const {
    // Alive and not yet a zombie waiting to be reaped.
    if (pid_ <= 0 || ::kill(pid_, 0) != 0) return false;
    auto status = readText("/proc/" + std::to_string(pid_) + "/stat");
    auto close = status.rfind(')');
    return close == std::string::npos || status.compare(close + 2, 1, "Z") != 0;
}

bool GuardedProgram::signal(int signal) const { return pid_ > 0 && ::kill(pid_, signal) == 0; }

std::optional<int> GuardedProgram::exited(double seconds) {
    if (!waitFor([&] { return !running(); }, seconds)) return std::nullopt;
    return desktop_.stopProgram(pid_, 0, 1);
}

std::optional<int> GuardedProgram::stop(int signal, double seconds) {
    return desktop_.stopProgram(pid_, signal, seconds);
}

std::string GuardedProgram::log() const { return readText(desktop_.programLog(pid_)); }

// --- The desktop's ways in ---------------------------------------------------------------------------

std::string GuardedProgram::atspi(const std::string& command) const {
    return desktop_.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/support/atspi_probe.py " + command + " 2>&1");
}

bool GuardedProgram::find(const std::string& role, const std::string& name, double s) {
    auto out = atspi("find " + std::string(applicationName) + " " + shellQuoted(role) + " " + shellQuoted(name) + " " +
                     seconds(s));
    return out == "found\n" || fail("no " + role + " \"" + name + "\" appeared:\n" + out);
}

bool GuardedProgram::gone(const std::string& role, const std::string& name, double s) {
    auto out = atspi("gone " + std::string(applicationName) + " " + shellQuoted(role) + " " + shellQuoted(name) + " " +
                     seconds(s));
    return out == "gone\n" || fail("the " + role + " \"" + name + "\" stayed:\n" + out);
}

bool GuardedProgram::press(const std::string& button, double s, const std::string& role) {
    auto out = atspi("press " + std::string(applicationName) + " " + shellQuoted(button) + " " + seconds(s) + " " +
                     shellQuoted(role));
    return out == "pressed\n" || fail("no " + role + " \"" + button + "\" to press:\n" + out);
}

std::string GuardedProgram::states(const std::string& role, const std::string& name, double s) const {
    auto out = atspi("states " + std::string(applicationName) + " " + shellQuoted(role) + " " + shellQuoted(name) +
                     " " + seconds(s));
    // "states: …", or the tree when the element did not appear.
    const std::string head = "states: ";
    if (out.rfind(head, 0) != 0 || out.find('\n') + 1 != out.size()) return {};
    return out.substr(head.size(), out.size() - head.size() - 1);
}

std::optional<std::array<int, 4>> GuardedProgram::extents(const std::string& role, const std::string& name,
                                                          double s) const {
    auto out = atspi("extents " + std::string(applicationName) + " " + shellQuoted(role) + " " + shellQuoted(name) +
                     " " + seconds(s));
    std::array<int, 4> box{};
    if (std::sscanf(out.c_str(), "extents: %d %d %d %d", &box[0], &box[1], &box[2], &box[3]) != 4) return std::nullopt;
    return box;
}

std::optional<std::string> GuardedProgram::text(const std::string& role, const std::string& name, double s) const {
    auto out = atspi("text " + std::string(applicationName) + " " + shellQuoted(role) + " " + shellQuoted(name) + " " +
                     seconds(s));
    const std::string head = "text: ";
    if (out.rfind(head, 0) != 0 || out.empty()) return std::nullopt;
    return out.substr(head.size(), out.size() - head.size() - 1);
}

bool GuardedProgram::type(const std::string& field, const std::string& text, double s) {
    auto out = atspi("type " + std::string(applicationName) + " " + shellQuoted(field) + " " + shellQuoted(text) + " " +
                     seconds(s));
    return out == "typed\n" || fail("no field \"" + field + "\" to type into:\n" + out);
}

std::string GuardedProgram::tree() const { return atspi("tree " + std::string(applicationName)); }

std::size_t GuardedProgram::trayRegistrations() const {
    auto log = desktop_.sessionBus().serviceLog(desktop_.statusWatcher());
    std::size_t count = 0;
    for (auto at = log.find("RegisterStatusNotifierItem"); at != std::string::npos;
         at = log.find("RegisterStatusNotifierItem", at + 1))
        ++count;
    return count;
}

std::string GuardedProgram::trayItem() const {
    // The latest registration: a program started again registers anew.
    auto log = desktop_.sessionBus().serviceLog(desktop_.statusWatcher());
    static const std::regex registration("RegisterStatusNotifierItem \"([^\"]+)\"");
    std::string item;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), registration); it != std::sregex_iterator(); ++it)
        item = (*it)[1];
    return item;
}

std::string GuardedProgram::tray(const std::string& command) const {
    return desktop_.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/support/dbusmock/tray_probe.py " +
                        shellQuoted(desktop_.sessionBus().address()) + " " + shellQuoted(trayItem()) + " " + command +
                        " 2>&1");
}

std::string GuardedProgram::trayMenu() const { return tray("menu"); }

std::string GuardedProgram::trayLabels() const { return tray("labels"); }

bool GuardedProgram::trayClick(const std::string& label, const std::function<bool()>& meanwhile, double s) {
    // The status area reads the item's id off the menu, then sends the click to that id.
    static const std::regex number("[0-9]+\n");
    std::string id;
    if (!waitFor([&] { return std::regex_match(id = tray("find " + shellQuoted(label)), number); }, s))
        return fail("the tray menu did not offer \"" + label + "\":\n" + id + trayMenu());
    if (meanwhile && !meanwhile()) return false;
    auto out = tray("event " + id.substr(0, id.size() - 1));
    return out == "clicked\n" || fail("the tray item \"" + label + "\" took no click:\n" + out);
}

bool GuardedProgram::trayActivate() {
    auto out = tray("activate");
    return out == "activated\n" || fail("the tray item did not take Activate:\n" + out);
}

bool GuardedProgram::trayContextMenu() {
    auto out = tray("context");
    return out == "asked\n" || fail("the tray item did not take ContextMenu:\n" + out);
}

std::string GuardedProgram::x11(const std::string& command) const {
    return desktop_.run("/usr/bin/python3 " VESTAGON_SOURCE_DIR "/tests/e2e/x11_desktop.py " + command + " 2>&1");
}

std::string GuardedProgram::popups() const { return x11("popups"); }

bool GuardedProgram::key(const std::string& keysym) {
    auto out = x11("key " + shellQuoted(keysym));
    return out == "pressed\n" || fail("the key " + keysym + " was not pressed:\n" + out);
}

bool GuardedProgram::openLink(const std::string& url) {
    // gio hands the link to the program registered for its scheme: a second start that passes it on to
    // the running one (or the running one itself, when the desktop activates it over the bus).
    int status = std::system(("/usr/bin/gio open " + shellQuoted(url) + " >/dev/null 2>&1").c_str());
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) || fail("gio open did not take the link " + url);
}

bool GuardedProgram::windowActive(bool active, double s) {
    // Each window is a frame (a sheet a dialog) on the accessibility bus, named by its title.
    auto anyActive = [&] {
        std::istringstream lines(tree());
        for (std::string line; std::getline(lines, line);) {
            for (const std::string role : {"frame", "dialog"}) {
                const auto at = line.find(role + ": ");
                if (at != std::string::npos &&
                    (" " + states(role, line.substr(at + role.size() + 2), 1) + " ").find(" active ") !=
                        std::string::npos)
                    return true;
            }
        }
        return false;
    };
    if (waitFor([&] { return anyActive() == active; }, s)) return true;
    return fail(active ? "no window of the program became active:\n" + tree()
                       : "a window of the program stayed active:\n" + tree());
}

// --- Unlocks -----------------------------------------------------------------------------------------

bool GuardedProgram::unlockAnew(double s) {
    // While a burst runs, or within 1.5 s of uptime after the program took an unlock, an unlock signal is
    // that unlock again. The program took the last one before it was seen taken here.
    if (!burstsOver(s)) return false;
    std::size_t begun = occurrences(log(), captureBegins);
    // An unlock made otherwise since the last one seen here (a test's own signal) was taken before now.
    if (begun > begunSeen_) unlockTaken_ = std::chrono::steady_clock::now();
    if (unlockTaken_) std::this_thread::sleep_until(*unlockTaken_ + sameUnlock);
    begun = occurrences(log(), captureBegins);
    if (!desktop_.lock()) return fail("logind did not take the lock");
    unlockSent_ = platform::Date::now();
    if (!desktop_.unlock()) return fail("logind did not take the unlock");
    if (!waitFor([&] { return occurrences(log(), captureBegins) > begun; }, s))
        return fail("the program took no new unlock");
    unlockTaken_ = std::chrono::steady_clock::now();
    begunSeen_ = occurrences(log(), captureBegins);
    return true;
}

bool GuardedProgram::bursting() const {
    const std::string now = log();
    return occurrences(now, burstEnds) < occurrences(now, captureBegins);
}

bool GuardedProgram::burstsOver(double s) {
    return waitFor([&] { return !bursting(); }, s) || fail("a burst did not end");
}

bool GuardedProgram::capturesOver(double s) {
    auto over = [&] {
        const std::string now = log();
        std::size_t clipsEnded = 0;
        for (const char* end : clipEnds) clipsEnded += occurrences(now, end);
        return occurrences(now, burstEnds) >= occurrences(now, captureBegins) &&
               clipsEnded >= occurrences(now, clipToFollow);
    };
    return waitFor(over, s) || fail("a capture did not end");
}

// --- What the program keeps --------------------------------------------------------------------------

std::optional<platform::Json> GuardedProgram::state() const {
    auto json = platform::parseJson(readText(desktop_.dataFolder() / "state.json"));
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

bool GuardedProgram::waitForState(const std::function<bool(const platform::Json&)>& holds, double s) {
    return waitFor(
        [&] {
            auto now = state();
            return now && holds(*now);
        },
        s);
}

bool GuardedProgram::guarded() const {
    auto now = state();
    return now && now->contains("armedAt") && !(*now)["armedAt"].is_null();
}

// --- The owner's road --------------------------------------------------------------------------------

bool GuardedProgram::onboard() {
    // The demo is offered while the guard is off; the owner skips it.
    return onboardToTryIt() && press("Skip for now") && gone("push button", "Skip for now");
}

bool GuardedProgram::onboardToTryIt() {
    // The terms come first on a first run; their box is ticked once it says so.
    auto ticked = [&] {
        return (" " + states("check box", termsCheckbox) + " ").find(" checked ") != std::string::npos;
    };
    if (!press(termsCheckbox, 30, "check box")) return false;
    if (!waitFor(ticked, 10)) return fail("the terms' check box did not say it is ticked:\n" + tree());
    if (!press("Continue") || !gone("check box", termsCheckbox)) return false;
    // Without a camera, or with one the owner may use, access is granted at once.
    if (!press("Allow camera and start")) return false;
    // An easy PIN is refused, and the reason is there to be read; then the PIN, twice (six digits are taken
    // as soon as they are in).
    if (!owner_.easyPIN.empty() && (!type("Choose a Vestagon PIN", owner_.easyPIN) || !find("label", easyPINRefusal)))
        return false;
    if (!type("Choose a Vestagon PIN", owner_.pin) || !type("Enter it again", owner_.pin) ||
        !press("Yes, it's different"))
        return false;
    // The first preset question, and the answer twice.
    if (!type("The answer", owner_.answer) || !type("The answer again", owner_.answer) || !press("Save")) return false;
    // No fingerprint reader here: the step only explains, and goes on.
    if (!find("push button", "Continue") || !press("Continue")) return false;
    return signInByEmailLink() && find("push button", "I'm ready");
}

bool GuardedProgram::signInByEmailLink() {
    auto& service = desktop_.service();
    const std::size_t asked = service.requests("/api/verify-start").size();
    if (!press("Continue with email") || !type(emailField, owner_.email) || !press("Email me a sign-in link"))
        return false;
    if (!service.waitForRequests("/api/verify-start", asked + 1, std::chrono::seconds(20)))
        return fail("the service was not asked for a sign-in link\n" + tail(log()));
    // The mail is read once the program says it went: only then does it wait for the link.
    if (!find("push button", "Use a different email")) return false;
    const std::string link = signInLinkFor(service.requests("/api/verify-start").back());
    const std::string token = link.substr(link.find("t=") + 2, link.find('&') - link.find("t=") - 2);
    if (!openLink(link)) return false;
    // Signed in: the program speaks to the service with the session the link carried.
    auto usesSession = [&] {
        for (const auto& request : service.requests())
            if (request.bearerToken() == token) return true;
        return false;
    };
    if (!waitFor(usesSession, 30)) return fail("the program did not use the link's session\n" + tail(log()));
    return true;
}

bool GuardedProgram::turnOn() {
    if (!trayClick("Turn on Vestagon")) return false;
    if (!waitFor([&] { return guarded(); }, 20)) return fail("state.json never said the guard is on\n" + tail(log()));
    if (!waitFor([&] { return trayMenu().find("Vestagon is on") != std::string::npos; }, 10))
        return fail("the tray menu did not say the guard is on:\n" + trayMenu());
    return true;
}

bool GuardedProgram::startGuarded() { return start() && onboard() && turnOn(); }

bool GuardedProgram::finishVaultSetup() {
    auto& service = desktop_.service();
    auto vault = vaultServiceOf(service);
    if (!vault || !vault->finishSetup(vault->newSetupLink(service.baseURL())))
        return fail("the service did not finish the vault's set-up");
    if (!openLink("vestagon://vault-ready")) return false;
    const auto settings = desktop_.configFolder() / "com.quorix.vestagon.json";
    if (!waitFor(
            [&] {
                auto json = platform::parseJson(readText(settings));
                return json && json->is_object() && json->value("vault.on", false);
            },
            20))
        return fail("the program did not take the vault's keys");
    return true;
}

bool GuardedProgram::provePINAndAnswer(const std::string& where) {
    if (!type(proofPINField, owner_.pin, 30) || !type(proofAnswerField, owner_.answer) || !press("Check answer") ||
        !gone("field", proofAnswerField)) {
        failure_ = where + ": " + failure_;
        return false;
    }
    return true;
}

bool GuardedProgram::proveInGuardedWindow() {
    // Without a fingerprint reader the guarded window offers the PIN (and answer) only.
    if (!press("Owner? Enter Vestagon PIN", 30)) return false;
    return provePINAndAnswer("the guarded window");
}

bool GuardedProgram::proveInQuitCheck() { return provePINAndAnswer("the quit check"); }

bool GuardedProgram::proveForHistory() { return provePINAndAnswer("the history"); }

bool GuardedProgram::proveOnPINFace() { return provePINAndAnswer("the guarded window's PIN face"); }

bool GuardedProgram::fail(const std::string& what) {
    failure_ = what + "\n--- the program's log:\n" + tail(log());
    return false;
}

// --- Other desktops and the keyboard -------------------------------------------------------------------

bool GuardedProgram::startUntil(const std::function<bool()>& ready, double seconds) {
    {
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const auto& [name, value] : startEnvironment_) env.push_back(std::make_unique<ScopedEnv>(name, value));
        pid_ = desktop_.startProgram();
    }
    if (!waitFor([&] { return ready() || !running(); }, seconds) || !running())
        return fail("the program did not come up on this desktop");
    return true;
}

std::size_t GuardedProgram::count(const std::string& role, const std::string& name) const {
    const std::string tree = this->tree();
    const std::string line = role + ": " + name + "\n";
    std::size_t found = 0;
    for (auto at = tree.find(line); at != std::string::npos; at = tree.find(line, at + 1))
        if (at == 0 || tree[at - 1] == ' ' || tree[at - 1] == '\n') ++found;
    return found;
}

std::string GuardedProgram::focusedElement() const {
    std::string out = atspi("focused " + std::string(applicationName));
    const std::string head = "focused: ";
    if (out.rfind(head, 0) != 0) return out;
    out = out.substr(head.size());
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace testsupport
