// The program Vestagon: one running copy per user on the session bus, the main run loop, the shared guard
// store, the tray, the window manager, the launch work and the answer to quit requests and links.
//
// What other subsystems build comes in through the records below (AppDelegate::Parts,
// WindowManager::Makers and Questions, AppMenu::Parts): fill a field with one line. An unset one does
// nothing and is logged once.
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/account/Account.h"
#include "Kestrane/account/FeatureFlags.h"
#include "Kestrane/account/LiveTerms.h"
#include "Kestrane/account/PushSync.h"
#include "Kestrane/alerts/AlertSender.h"
#include "Kestrane/alerts/AlertWatch.h"
#include "Kestrane/app/AppDelegate.h"
#include "Kestrane/app/AppMenu.h"
#include "Kestrane/app/BlindGuardWarning.h"
#include "Kestrane/app/ResolvedUnlockEnd.h"
#include "Kestrane/app/ServiceHooks.h"
#include "Kestrane/app/Updates.h"
#include "Kestrane/app/VaultInvitation.h"
#include "Kestrane/app/WidgetPublisher.h"
#include "Kestrane/app/WindowManager.h"
#include "Kestrane/app/views/AppWindows.h"
#include "Kestrane/app/views/SettingsWindows.h"
#include "Kestrane/capture/CaptureSettings.h"
#include "Kestrane/capture/V4L2CameraCapture.h"
#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/design/Appearance.h"
#include "Kestrane/extras/AlarmEngine.h"
#include "Kestrane/extras/AlarmSettings.h"
#include "Kestrane/extras/IdleCheckIn.h"
#include "Kestrane/extras/TurnOnSchedule.h"
#include "Kestrane/extras/UnlockLog.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/owner/KeychainMove.h"
#include "Kestrane/upkeep/CrashWatcher.h"
#include "Kestrane/upkeep/LoginItem.h"
#include "Kestrane/upkeep/UpdateDriver.h"
#include "Kestrane/upkeep/UpdateState.h"
#include "Kestrane/upkeep/WhatsNewCenter.h"
#include "Kestrane/vault/WebVault.h"
#include "Kestrane/views/advanced/OpenWebVault.h"
#include "Kestrane/views/advanced/live/AdvancedWindowLive.h"
#include "Kestrane/views/advanced/live/PhotoCache.h"
#include "Kestrane/views/extras/AlarmStopView.h"
#include "Kestrane/views/owner/ConfirmView.h"
#include "Kestrane/views/vault/SharedWithNotice.h"
#include "Kestrane/views/vault/VaultOfferView.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "platform/foundation/SingleInstance.h"
#include "platform/host/ApplicationActivity.h"
#include "platform/host/BrandFonts.h"
#include "platform/host/MemoryRelief.h"
#include "platform/host/QtFilePanel.h"
#include "platform/host/TrayIcon.h"
#include "platform/runtime/Runtime.h"
#include "platform/security/Keychain.h"
#include "platform/system/AnswerNotice.h"
#include "platform/system/ApplicationEntry.h"
#include "platform/system/ApplicationService.h"
#include "platform/system/DesktopFiles.h"
#include "platform/system/InstalledCopy.h"
#include "platform/system/LoginSession.h"
#include "platform/system/SessionNotices.h"
#include "platform/system/SystemQuit.h"
#include "platform/system/TerminationSignals.h"
#include "platform/system/WebAuthentication.h"
#include "platform/system/WidgetTimelines.h"
#include "platform/system/XdgAutostart.h"

namespace {

struct Arguments {
    bool loginItem = false;
    /// Links on the command line (only from launchers that ignore D-Bus activation).
    std::vector<std::string> urls;
    /// This copy holds the one-copy lock (set once it is taken).
    bool soleCopy = false;
};

/// Takes the arguments, and takes the links out of the command line: a sign-in link carries the session's
/// token, and /proc/<pid>/cmdline shows the arguments' own bytes to every local account for as long as the
/// program runs. Their bytes are overwritten in place and they leave `argv`, so that Qt never sees them.
Arguments takeArguments(int& argc, char** argv) {
    Arguments args;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!arg.empty() && arg[0] != '-' && vestagon::AppDelegate::urlScheme(arg)) {
            args.urls.push_back(std::move(arg));
            std::memset(argv[i], 0, std::strlen(argv[i]));
            continue;
        }
        if (arg == platform::loginItemArgument) args.loginItem = true;
        argv[kept++] = argv[i];
    }
    for (int i = kept; i < argc; ++i) argv[i] = nullptr;
    argc = kept;
    return args;
}

std::optional<double> mainScreenVisibleHeight() {
    auto* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->availableGeometry().height();
}

/// One copy per user, decided before anything of ours is read: two copies would each record every unlock
/// and write over each other's state.json. True when another copy runs: this start has handed its links to
/// it over the session bus (none: it asks that copy to come forward) and ends.
bool handedToRunningCopy(const platform::SingleInstance& instance, int& argc, char** argv, const Arguments& args) {
    if (instance.state() == platform::SingleInstance::State::heldElsewhere) {
        QCoreApplication core(argc, argv);
        const auto handed = platform::ApplicationService::handOver(platform::DesktopFiles::applicationID, args.urls);
        platform::Logger("app").notice("Vestagon is already running; {}",
                                       platform::Public(platform::ApplicationService::said(handed)));
        return true;
    }
    if (instance.state() == platform::SingleInstance::State::unavailable)
        platform::Logger("app").error("start: the one-copy lock could not be taken: {}",
                                      platform::Public(instance.problem()));
    return false;
}

/// Our folders are the owner's alone, and what a write cut short left in them goes. The settings folder is
/// shared with the widget, whose write may be under way: only older leftovers go there. The raw movies of clips
/// a killed run left go only while this copy holds the one-copy lock, so that no other copy records them now.
void tidyOwnFolders(const platform::Logger& log, bool soleCopy) {
    auto runtimeFolder = platform::privateTemporaryFolder().value_or(platform::applicationSupportFolder());
    for (const auto& [folder, age] : {std::pair{platform::applicationSupportFolder(), 0.0},
                                      std::pair{platform::configFolder(), 60.0}, std::pair{runtimeFolder, 0.0}}) {
        auto tidied = platform::tidyOwnFolder(folder, age);
        if (tidied.narrowed || tidied.leftovers)
            log.notice("start: {} folders narrowed to the owner, {} leftovers of unfinished writes removed",
                       tidied.narrowed, tidied.leftovers);
    }
    if (int raw = soleCopy ? vestagon::V4L2CameraCapture::removeLeftoverRawClips(runtimeFolder) : 0; raw > 0)
        log.notice("start: {} raw clips of an earlier run removed", raw);
}

/// The objects of the advanced and history windows, read each time one is made: the update driver comes after
/// the windows, and the photo cache is made with the first window that shows photos.
vestagon::AdvancedServices advancedServices() {
    return {.store = vestagon::KestraneStore::instance.pointer(),
            .account = vestagon::Account::instance.pointer(),
            .terms = vestagon::LiveTerms::instance.pointer(),
            .vault = vestagon::WebVault::instance.pointer(),
            .push = vestagon::PushSync::instance.pointer(),
            .features = vestagon::FeatureFlags::instance.pointer(),
            .watchList = vestagon::WatchList::instance.pointer(),
            .unlockLog = vestagon::UnlockLog::instance.pointer(),
            .updates = vestagon::UpdateState::instance.pointer(),
            .defaults = platform::Defaults::standardShared(),
            .alerts = vestagon::AlertSender::instance.pointer(),
            .watch = vestagon::AlertWatch::instance.pointer(),
            .updateDriver = vestagon::UpdateDriver::instance.pointer(),
            .capture = &vestagon::CaptureSettings::shared(),
            .whatsNew = &vestagon::WhatsNewCenter::shared(),
            .appearance = &vestagon::AppearanceSetting::shared(),
            .photos = &vestagon::PhotoCache::shared()};
}

/// The window manager with every window's maker; `requestQuit` is what its "quit" asks.
std::shared_ptr<vestagon::WindowManager> makeWindows(const std::shared_ptr<vestagon::KestraneStore>& store,
                                                     const std::shared_ptr<platform::Defaults>& standard,
                                                     const std::shared_ptr<std::function<void()>>& requestQuit) {
    vestagon::WindowManager::Makers makers;
    makers.confirm = [](const std::shared_ptr<vestagon::KestraneStore>& guarded, const vestagon::UnlockEvent& event,
                        vestagon::WindowManager::Action resolved) {
        return platform::ui::View(vestagon::withSharedWithNotice(
            vestagon::ConfirmView(guarded, event, std::move(resolved), mainScreenVisibleHeight()),
            vestagon::WebVault::instance.pointer()));
    };
    makers.shouldOfferVault = [standard, account = vestagon::Account::instance.pointer(),
                               vault = vestagon::WebVault::instance.pointer()] {
        return vestagon::VaultOfferView::shouldOffer(*standard, *account, *vault);
    };
    makers.vaultOffer = [standard](vestagon::WindowManager::Action close) {
        return platform::ui::View(
            vestagon::VaultOfferView{std::move(close), vestagon::WebVault::instance.pointer(), standard});
    };
    vestagon::addAppWindows(makers);
    auto advancedMakers = vestagon::advancedWindowMakers(advancedServices);
    makers.advanced = std::move(advancedMakers.advanced);
    makers.history = std::move(advancedMakers.history);
    makers.alarm = [store] {
        return platform::ui::View(vestagon::AlarmStopView{store, vestagon::AlarmEngine::instance.pointer()});
    };
    vestagon::WindowManager::Questions questions{
        .homeReady = {},
        .screenLocked = [] { return platform::sessionScreenIsLocked(); },
        .terminate = [requestQuit] { (*requestQuit)(); },
    };
    auto windowsSlot = std::make_shared<std::weak_ptr<vestagon::WindowManager>>();
    vestagon::addSettingsWindows(makers, questions, windowsSlot, advancedServices);
    auto windows = std::make_shared<vestagon::WindowManager>(store, standard, platform::host::makeManagedWindow,
                                                             std::move(makers), std::move(questions));
    *windowsSlot = windows;
    return windows;
}

/// The services the delegate's hooks, the menu and the vault offer reach, read once after the store is made.
vestagon::HookServices hookServices() {
    return {.account = vestagon::Account::instance.pointer(),
            .terms = vestagon::LiveTerms::instance.pointer(),
            .push = vestagon::PushSync::instance.pointer(),
            .features = vestagon::FeatureFlags::instance.pointer(),
            .vault = vestagon::WebVault::instance.pointer(),
            .watch = vestagon::AlertWatch::instance.pointer(),
            .schedule = vestagon::TurnOnSchedule::instance.pointer(),
            .unlockLog = vestagon::UnlockLog::instance.pointer(),
            .alarm = vestagon::AlarmEngine::instance.pointer(),
            .alarmSettings = vestagon::AlarmSettings::instance.pointer(),
            .checkIn = vestagon::IdleCheckIn::instance.pointer()};
}

/// The check-in watch's outbox; the watch is taken by value, so that the frame keeps it across the wait.
platform::Async<void> waitForOutbox(std::shared_ptr<vestagon::AlertWatch> watch, double seconds) {
    if (!watch) co_return;
    auto waiting = watch->waitForOutbox(seconds);
    co_await waiting;
}

/// What the delegate's launch and quit reach: the windows, the outbox, the widget's status, the services'
/// launch steps, links and windows (the delegate runs the steps in its order).
void addDelegateHooks(vestagon::AppDelegate::Parts& hooks, const std::shared_ptr<vestagon::KestraneStore>& store,
                      const std::shared_ptr<vestagon::WindowManager>& windows, const vestagon::HookServices& services) {
    hooks.endModalWork = [windows] { windows->endModalWork(); };
    hooks.startCrashWatcher = &vestagon::CrashWatcher::launchStep;
    hooks.terminate = [] { QApplication::quit(); };
    hooks.waitForOutbox = [watch = services.watch](double seconds) { return waitForOutbox(watch, seconds); };
    hooks.startWidgetPublisher = [store] {
        static auto publisher = std::make_shared<vestagon::WidgetPublisher>(vestagon::WidgetPublisher::Outputs{
            .suite = platform::Defaults::suite(platform::Defaults::appGroupSuiteName),
            // False when the signal could not go: the widget then shows the new status at its next refresh.
            .reloadAllTimelines = [] { (void)platform::WidgetTimelines::shared().reloadAllTimelines(); },
            .now = [] { return platform::Date::now(); },
        });
        publisher->start(vestagon::WidgetPublisher::Inputs::of(
            store, vestagon::CaptureSettings::shared().recordVideoPublisher(),
            vestagon::AppearanceSetting::shared().publisher().map(
                [](vestagon::Appearance a) { return std::string(vestagon::rawValue(a)); })));
    };
    vestagon::addAccountHooks(hooks, services);
    vestagon::addExtrasHooks(hooks, store, services);
    vestagon::connectWindows(windows, *services.push, *services.alarm);
    vestagon::connectAdvancedWindow({
        .guardedWindow =
            [weak = std::weak_ptr<vestagon::WindowManager>(windows)] {
                if (auto w = weak.lock()) w->close(vestagon::WindowKind::confirm);
            },
        .history =
            [weak = std::weak_ptr<vestagon::WindowManager>(windows)] {
                if (auto w = weak.lock()) w->closeHistory();
            },
    });
}

/// Registers the login item each time the guard is turned on during this run.
vestagon::StartAtLoginOnArm::Context startAtLoginContext(const std::shared_ptr<platform::Defaults>& standard,
                                                         std::shared_ptr<vestagon::AlertWatch> watch) {
    return {
        .defaults = standard,
        .watchDefaults = standard,
        .watchIsOn = [watch = std::move(watch)] { return watch && watch->isOn(); },
        .registerItem = [] { return vestagon::setLoginItem(true); },
        .itemEnabled = [] { return platform::makeLoginItems()->status() == platform::LoginItemStatus::enabled; },
    };
}

/// The answers to quit requests: the menu's, a termination signal's and the session's power-off. The
/// delegate decides; "now" ends the loop.
class QuitAnswers {
public:
    QuitAnswers(vestagon::AppDelegate& delegate, const platform::Logger& log, platform::LoginSession& session)
        : delegate_(delegate),
          termination_([this, &log](const platform::TerminationRequest& request) {
              log.notice("quit: signal {} from pid {}", request.signal, static_cast<int>(request.senderPid));
              answer(platform::SystemQuit::fromSystem(request, getuid(), platform::SystemQuit::procLookup()));
          }),
          shutdownWatch_(session.events().sink([this, &session](const platform::SessionEvent& event) {
              if (event.kind != platform::SessionEvent::Kind::willPowerOff) return;
              answer(platform::SystemQuit::fromSystem(event.sender, session.login1Owner()));
          })) {}

    void answer(bool fromSystem) {
        const auto reply = delegate_.handleQuit(fromSystem);
        if (reply != vestagon::AppDelegate::TerminateReply::cancel && !taken_)
            taken_ = std::chrono::steady_clock::now();
        if (reply == vestagon::AppDelegate::TerminateReply::now) QApplication::quit();
    }

    /// Since the quit that goes ahead was taken; zero when none was (the loop ended otherwise).
    std::chrono::milliseconds sinceTaken() const {
        if (!taken_) return {};
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *taken_);
    }

private:
    vestagon::AppDelegate& delegate_;
    std::optional<std::chrono::steady_clock::time_point> taken_;
    platform::TerminationSignals termination_;
    platform::AnyCancellable shutdownWatch_;
};

/// The tray's links, quit and web vault page, and how it tells of an item that failed. Without a status area
/// the desktop entry is the way back to the windows.
void addMenuHooks(vestagon::AppMenu::Parts& menuHooks, const std::shared_ptr<std::function<void()>>& requestQuit,
                  std::shared_ptr<vestagon::WebVault> vault, const std::shared_ptr<vestagon::WindowManager>& windows) {
    menuHooks.openURL = [](const std::string& url, std::function<void(bool)> started) {
        auto answer = [started = std::move(started)](bool opened) {
            if (!opened) platform::Logger("app").notice("the web vault page was not opened");
            if (started) started(opened);
        };
        auto page = platform::URL::parse(url);
        if (page)
            platform::openInBrowser(*page, std::move(answer));
        else
            answer(false);
    };
    menuHooks.tell = [weak = std::weak_ptr<vestagon::WindowManager>(windows)](const std::string& item,
                                                                              const std::string& line) {
        platform::NotificationRequest request;
        request.identifier = "vestagon.tray.answer";
        request.content.title = "Vestagon";
        request.content.body = line;
        platform::postAnswer(std::move(request), [weak, item](const std::string& body) {
            if (auto w = weak.lock()) w->openAnswer(item, body);
        });
    };
    menuHooks.whatsNewAvailable = &vestagon::WhatsNewCenter::runningVersionHasSheet;
    menuHooks.quit = [requestQuit] { (*requestQuit)(); };
    menuHooks.webVaultURL = [vault = std::move(vault)] { return vestagon::webVaultPage(vault->serviceURL()); };
}

/// The desktop entry, the bus's service file and the default handler of the program's links; none of them from a
/// build folder while an installed copy's entry is in place, which stays the installed copy's.
void installDesktopEntry(std::vector<std::string> schemes, const platform::Logger& log) {
    auto program = platform::DesktopFiles::runningProgram();
    if (!program) return;
    if (auto installed = platform::installedCopyEntry(std::string(platform::DesktopFiles::applicationID) + ".desktop",
                                                      *program)) {
        log.notice("start: the desktop's entry starts the installed copy {}; it is left as it is",
                   platform::Private(installed->string()));
        return;
    }
    platform::ApplicationEntry entry{.program = *program, .schemes = std::move(schemes)};
    if (!entry.install()) log.error("start: the desktop entry is not in place");
}

/// Offers the web vault once an account is signed in.
platform::AnyCancellable offerVaultWhenSignedIn(const std::shared_ptr<vestagon::WindowManager>& windows,
                                                const vestagon::HookServices& services) {
    return vestagon::inviteToVault({
        .signedIn = services.account->session.publisher().map([](const auto& session) { return session.has_value(); }),
        .refreshKeys = [vault = services.vault] { return refreshVaultKeys(vault); },
        .offer = [windows] { windows->offerVault(); },
    });
}

/// What the session bus's activations and opened links do: they reach the delegate once it exists.
platform::ApplicationService::Handlers serviceHandlers(vestagon::AppDelegate*& delegate) {
    return {
        .activate =
            [&delegate] {
                if (delegate) delegate->reopen();
            },
        .open = [&delegate](const std::vector<std::string>& uris) -> std::size_t {
            return delegate ? delegate->handleURLs(uris) : 0;
        },
    };
}

/// True when a copy of another login holds the bus name: it gets this start's links, as a second start would.
bool handedToNameHolder(platform::ApplicationService& service, const Arguments& args, const platform::Logger& log) {
    if (service.claim() != platform::ApplicationService::Claim::taken) return false;
    const auto handed = platform::ApplicationService::handOver(platform::DesktopFiles::applicationID, args.urls);
    log.notice("start: another copy holds the name; {}", platform::Public(platform::ApplicationService::said(handed)));
    return true;
}

/// Says which program started, and tidies the folders it owns.
void announceStart(const platform::Logger& log, bool soleCopy) {
    const auto& bundle = platform::Bundle::main();
    log.notice("start: {} {} started", platform::Public(bundle.identifier().value_or("?")),
               platform::Public(bundle.shortVersion().value_or("?")));
    tidyOwnFolders(log, soleCopy);
}

/// Resolved unlocks end, though not under an open confirm window.
platform::AnyCancellable endResolvedUnlocks(const std::shared_ptr<vestagon::KestraneStore>& store,
                                            const std::shared_ptr<vestagon::WindowManager>& windows) {
    return vestagon::endResolvedUnlocks(store, [weak = std::weak_ptr<vestagon::WindowManager>(windows)] {
        auto w = weak.lock();
        return w && w->isOpen(vestagon::WindowKind::confirm);
    });
}

/// The warning and the store's reason while the guard is on but cannot see an unlock.
std::pair<platform::AnyCancellable, platform::AnyCancellable> watchBlindness(
    const std::shared_ptr<vestagon::KestraneStore>& store, platform::LoginSession& session) {
    return {
        vestagon::warnWhenBlind(store->armed.publisher(), vestagon::liveBlindReason(session)),
        vestagon::showWhenBlind(store->armed.publisher(), vestagon::liveBlindReason(session),
                                [store](std::optional<std::string> why) { store->setBlindReason(std::move(why)); })};
}

/// Runs the application until it quits. The check-in watch says "quit" and sends its waiting check-ins; the
/// loop turns on (without user input) for a bounded time while the quit check-in goes. The log says how long
/// the quit's own waits took (the reports, hand-offs and check-ins it lets leave), so that the time an end
/// takes after them can be told from them.
int runUntilQuit(vestagon::AppDelegate& delegate, const QuitAnswers& quit, const platform::Logger& log) {
    int status = QApplication::exec();
    auto ending = delegate.willTerminate();
    while (!ending.isFinished())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    vestagon::KestraneStore::shared().finishSaving();
    log.notice("quit: its waits took {} ms", quit.sinceTaken().count());
    return status;
}

/// The guard's objects over the running application and runtime: the store, the windows, the delegate and
/// its answers to quit requests, the tray and its menu; then the launch, and the loop until the quit.
int runGuard(const Arguments& args, vestagon::AppDelegate*& delegatePointer, const platform::Logger& log) {
    announceStart(log, args.soleCopy);
    platform::host::ApplicationActivity activity;
    // The store and the check-in watch act on each activation (hand-offs again, the camera check, an
    // outbox pass); the line says when one came.
    auto activeNote = platform::runtime().notices().addObserver(
        platform::application_notice::didBecomeActive, [&log](const platform::Notice&) { log.notice("app: active"); });
    platform::ui::installFilePanel(std::make_shared<platform::host::QtFilePanel>());

    // The keychain is tidied before the store is built, so that the PIN and answer states it reads describe
    // what is there; a keyring that does not answer at once holds neither, and the states are read again once
    // it is tidied. The store restores the saved state and starts watching when the guard is on.
    vestagon::tidyKeychainAtStart(platform::applicationSupportFolder(), std::chrono::milliseconds(250),
                                  [] { vestagon::KestraneStore::instance.pointer()->refreshSecretStates(); });
    auto store = vestagon::KestraneStore::instance.pointer();
    auto& session = platform::LoginSession::shared();
    auto blindness = watchBlindness(store, session);
    auto standard = platform::Defaults::standardShared();

    auto requestQuit = std::make_shared<std::function<void()>>();
    auto windows = makeWindows(store, standard, requestQuit);
    auto resolvedEnd = endResolvedUnlocks(store, windows);

    const auto services = hookServices();
    vestagon::AppDelegate::Parts hooks;
    addDelegateHooks(hooks, store, windows, services);
    vestagon::AppMenu::Parts menuHooks;
    vestagon::addUpdates(hooks, menuHooks, store, windows, services);

    std::vector<std::string> schemes{"vestagon"};
    if (!hooks.callbackScheme.empty()) schemes.push_back(hooks.callbackScheme);
    vestagon::AppDelegate delegate(store, std::move(hooks), windows);
    delegatePointer = &delegate;

    vestagon::StartAtLoginOnArm startAtLogin(startAtLoginContext(standard, services.watch));
    platform::runtime().loop().post([&startAtLogin, store] { startAtLogin.attach(store->armed.publisher()); });

    QuitAnswers quit(delegate, log, session);
    *requestQuit = [&quit] { quit.answer(false); };

    addMenuHooks(menuHooks, requestQuit, services.vault, windows);
    vestagon::AppMenu menu(store, windows, standard, std::move(menuHooks));
    // The tray shows a guard that sees unlocks or says why not: the session's watch, opening off the main thread
    // meanwhile, gets what is left of a bound to reach the bus.
    session.finishStart(std::chrono::milliseconds(platform::busAnswerTimeoutMs + 2000));
    platform::host::TrayIcon tray;
    menu.attachTray(tray);
    // The tray's glyph and menu use no typeface of ours: the faces are read once the item is up, before the
    // first window.
    log.notice("start: {} faces of the brand typeface", platform::host::registerBrandFonts());
    installDesktopEntry(schemes, log);

    delegate.launch(args.loginItem);
    auto vaultInvitation = offerVaultWhenSignedIn(windows, services);
    if (!args.urls.empty()) delegate.handleURLs(args.urls);

    return runUntilQuit(delegate, quit, log);
}

/// The live runtime and on it the name on the session bus and the guard, until the quit; none when another copy
/// holds the name and took this start's links. The runtime ends before this returns: its ending hooks stop and
/// join the threads that report to its loop or read statics (the file watch's queue, whose baseline under way
/// stops at its next item; the URL sessions' transfers), then its workers are joined. The services kept in
/// statics outlive it, so nothing of theirs may reach the loop after that.
std::optional<int> runOnRuntime(const Arguments& args, const platform::Logger& log) {
    platform::LiveRuntime runtime;
    // The name on the session bus: links and later starts reach this copy. A copy of another login on the
    // same bus that holds it gets this start's links, as a second start would.
    vestagon::AppDelegate* delegatePointer = nullptr;
    platform::ApplicationService service(platform::DesktopFiles::applicationID, serviceHandlers(delegatePointer));
    if (handedToNameHolder(service, args, log)) return std::nullopt;

    // The widget host obeys a reload only from the connection that owns the name.
    platform::SessionBusWidgetTimelines widgetTimelines(service);
    platform::ScopedWidgetTimelines installedTimelines(widgetTimelines);
    return runGuard(args, delegatePointer, log);
}

}  // namespace

int main(int argc, char** argv) {
    platform::host::keepHeapCompact();
    vestagon::CrashWatcher::installHandler();
    // Before any thread exists, so that every thread leaves the termination signals to the signalfd.
    platform::TerminationSignals::blockInThisThread();
    auto args = takeArguments(argc, argv);
    platform::SingleInstance instance;
    if (handedToRunningCopy(instance, argc, argv, args)) return 0;
    args.soleCopy = instance.state() == platform::SingleInstance::State::held;
    // The keychain's first reads come before the tray item: its service is reached while Qt sets up.
    platform::keychain().connectAhead();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Vestagon");
    QApplication::setQuitOnLastWindowClosed(false);
    platform::host::restLightly();
    platform::Logger log("app");
    const auto status = runOnRuntime(args, log);
    if (!status) return 0;
    // Only now: no thread of ours runs on into what exit() destroys.
    log.notice("quit: stopped");
    return *status;
}
