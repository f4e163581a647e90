#include "Kestrane/app/WindowManager.h"

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"

namespace vestagon {

namespace {

platform::Logger& log() {
    static platform::Logger logger("app");
    return logger;
}

const char* name(WindowKind kind) {
    static constexpr const char* names[] = {"settings",  "confirm",     "history",        "main",   "turnOnConfirm",
                                            "quitCheck", "updateCheck", "updateRequired", "report", "whatsNew",
                                            "alarm",     "vaultOffer",  "answer"};
    return names[static_cast<std::size_t>(kind)];
}

// Kinds that ask for an owner decision or an acknowledgement float above other windows.
constexpr bool floats(WindowKind kind) {
    switch (kind) {
        case WindowKind::confirm:
        case WindowKind::turnOnConfirm:
        case WindowKind::quitCheck:
        case WindowKind::updateCheck:
        case WindowKind::updateRequired:
        case WindowKind::alarm:
        case WindowKind::vaultOffer:
        case WindowKind::answer: return true;
        default: return false;
    }
}

// The order in which the close bookkeeping compares the fields with a closing window.
constexpr WindowKind closeOrder[] = {
    WindowKind::settings,  WindowKind::history,     WindowKind::main,           WindowKind::turnOnConfirm,
    WindowKind::quitCheck, WindowKind::updateCheck, WindowKind::updateRequired, WindowKind::report,
    WindowKind::whatsNew,  WindowKind::alarm,       WindowKind::vaultOffer,     WindowKind::answer,
    WindowKind::confirm,
};

}  // namespace

WindowManager::WindowManager(std::shared_ptr<KestraneStore> store, std::shared_ptr<platform::Defaults> defaults,
                             platform::host::ManagedWindowMaker makeWindow, Makers makers, Questions questions)
    : store_(std::move(store)),
      defaults_(std::move(defaults)),
      makeWindow_(std::move(makeWindow)),
      makers_(std::move(makers)),
      questions_(std::move(questions)) {}

// ---- Mechanics ------------------------------------------------------------------------------------------

bool WindowManager::hasMaker(bool present, WindowKind kind) {
    if (!present && missingLogged_.insert(kind).second)
        log().notice("window: no {} window in this build", platform::Public(std::string(name(kind))));
    return present;
}

void WindowManager::present(platform::host::ManagedWindow& window, bool floating) {
    policy_ = ActivationPolicy::regular;
    window.present(floating);
}

bool WindowManager::bringForward(WindowKind kind, bool floating) {
    auto* window = this->window(kind);
    if (!window) return false;
    present(*window, floating);
    return true;
}

void WindowManager::make(WindowKind kind, platform::host::ManagedWindowSpec spec, bool floating) {
    auto window = makeWindow_(std::move(spec));
    if (!window) return;
    auto* raw = window.get();
    window->willClose = [weak = weak_from_this(), raw] {
        bool wasKey = raw->isKey();
        if (auto self = weak.lock()) self->willClose(raw, wasKey);
    };
    if (kind == WindowKind::updateRequired || kind == WindowKind::alarm) window->shouldClose = [] { return false; };
    windows_[index(kind)] = std::move(window);
    present(*raw, floating);
}

void WindowManager::willClose(platform::host::ManagedWindow* window, bool wasKey) {
    for (WindowKind kind : closeOrder) {
        auto& field = windows_[index(kind)];
        if (field.get() != window) continue;
        closed_.push_back(std::move(field));
        switch (kind) {
            case WindowKind::main: store_->lockHistory(); break;
            case WindowKind::updateCheck:
                if (auto declined = std::exchange(updateDeclined_, nullptr)) declined();
                break;
            case WindowKind::confirm: store_->endCurrentUnlock(); break;
            default: break;
        }
    }
    platform::runtime().loop().post([weak = weak_from_this(), window, wasKey] {
        auto self = weak.lock();
        if (!self) return;
        // The next window takes the focus when the closed one had it, and also when none of ours has it.
        bool anyKey = false;
        for (const auto& w : self->windows_) anyKey = anyKey || (w && w.get() != window && w->isKey());
        if (wasKey || !anyKey) {
            for (auto& next : self->windows_)
                if (next && next.get() != window && next->isVisible()) {
                    next->makeKeyAndOrderFront();
                    break;
                }
        }
        // Released only now: the window may have closed from inside one of its own controls.
        std::erase_if(self->closed_, [window](const auto& w) { return w.get() == window; });
        bool any = false;
        for (const auto& w : self->windows_) any = any || w != nullptr;
        if (!any) self->policy_ = ActivationPolicy::accessory;
    });
}

void WindowManager::close(WindowKind kind) {
    if (auto* window = this->window(kind)) window->close();  // the bookkeeping empties the field
    if (auto& field = windows_[index(kind)]) closed_.push_back(std::move(field));
}

void WindowManager::endModalWork() {
    for (auto& window : windows_)
        if (window) window->endSheets();
}

// ---- Main windows ---------------------------------------------------------------------------------------

ViewMode WindowManager::viewMode() const {
    auto stored = defaults_->stringForKey(viewModeKey);
    return stored && *stored == "simple" ? ViewMode::simple : ViewMode::advanced;
}

void WindowManager::openSettingsWindow() {
    if (bringForward(WindowKind::settings, false)) return;
    if (!hasMaker(bool(makers_.settings), WindowKind::settings)) return;
    make(WindowKind::settings, {.title = "Vestagon", .root = makers_.settings}, false);
}

void WindowManager::makeAdvanced(MainPane pane) {
    if (!hasMaker(bool(makers_.advanced), WindowKind::main)) return;
    auto useSimple = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->setViewMode(ViewMode::simple);
    };
    auto maker = makers_.advanced;
    make(WindowKind::main,
         {.title = "Vestagon",
          .root = [maker, pane, useSimple] { return maker(pane, useSimple); },
          .size = platform::ui::Size{900, 700},
          .minimumSize = platform::ui::Size{820, 600},
          .resizable = true,
          .frameAutosaveName = "Main"},
         false);
}

void WindowManager::openMain() {
    if (viewMode() == ViewMode::simple) {
        openSettingsWindow();
        return;
    }
    if (!bringForward(WindowKind::main, false)) openPane(MainPane::dashboard);
}

void WindowManager::openPane(MainPane pane) {
    if (viewMode() == ViewMode::simple) {
        if (pane == MainPane::unlocks)
            openHistory();
        else
            openSettingsWindow();
        return;
    }
    if (isOpen(WindowKind::main)) {
        postMainPane(pane);
        bringForward(WindowKind::main, false);
        return;
    }
    close(WindowKind::settings);
    if (isOpen(WindowKind::history)) closeHistory();
    makeAdvanced(pane);
}

void WindowManager::openUnlocks(bool unlocks) {
    if (unlocks)
        openPane(MainPane::unlocks);
    else
        openMain();
}

void WindowManager::openHistory() {
    if (bringForward(WindowKind::history, false)) return;
    if (!hasMaker(bool(makers_.history), WindowKind::history)) return;
    make(WindowKind::history, {.title = "Unlocks", .root = makers_.history}, false);
}

void WindowManager::closeHistory() {
    if (auto* history = window(WindowKind::history)) {
        history->endSheets();
        close(WindowKind::history);
    }
    store_->lockHistory();
}

void WindowManager::closeAdvancedFromCode() {
    if (auto* main = window(WindowKind::main)) {
        main->endSheets();
        close(WindowKind::main);
    }
    store_->lockHistory();
}

void WindowManager::setViewMode(ViewMode mode) {
    (void)defaults_->setString(viewModeKey, std::string(text(mode)));
    platform::runtime().notices().post(viewModeChangedNotice);
    // The last of several quick switches wins: the deferred step acts only for the mode still stored.
    platform::runtime().loop().post([weak = weak_from_this(), mode] {
        auto self = weak.lock();
        if (!self || self->viewMode() != mode) return;
        if (mode == ViewMode::advanced) {
            self->close(WindowKind::settings);
            self->closeHistory();
            self->openPane(MainPane::dashboard);
        } else {
            self->closeAdvancedFromCode();
            self->openSettingsWindow();
        }
    });
}

// ---- The other kinds ------------------------------------------------------------------------------------

void WindowManager::openConfirm(const UnlockEvent& event) {
    close(WindowKind::whatsNew);
    // An open guarded window already shows the unlock in hand (from its first moment, while its photo was
    // taken): it is handed the unlock and brought forward, so that what the owner pressed in it meanwhile
    // stays. Replacing it would drop that press.
    if (isOpen(WindowKind::confirm) && confirmShown_) {
        *confirmShown_ = event;
        bringForward(WindowKind::confirm, floats(WindowKind::confirm));
        return;
    }
    // The replaced window leaves its field first, so that its close does not end the newer unlock.
    if (auto replaced = std::move(windows_[index(WindowKind::confirm)])) {
        replaced->close();
        closed_.push_back(std::move(replaced));
    }
    if (!hasMaker(bool(makers_.confirm), WindowKind::confirm)) return;
    auto resolved = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->close(WindowKind::confirm);
    };
    auto maker = makers_.confirm;
    confirmShown_ = std::make_shared<UnlockEvent>(event);
    auto root = [maker, store = store_, shown = confirmShown_, resolved] { return maker(store, *shown, resolved); };
    make(WindowKind::confirm, {.title = "Vestagon", .root = std::move(root)}, floats(WindowKind::confirm));
}

void WindowManager::openAlarm() {
    close(WindowKind::whatsNew);
    if (!bringForward(WindowKind::alarm, true)) {
        if (!hasMaker(bool(makers_.alarm), WindowKind::alarm)) return;
        make(WindowKind::alarm, {.title = "Turn the alarm off", .root = makers_.alarm}, true);
    }
    if (auto* alarm = window(WindowKind::alarm)) alarm->setCloseButtonHidden(true);
}

void WindowManager::openUpdateCheck(Action install, Action declined) {
    close(WindowKind::quitCheck);
    close(WindowKind::whatsNew);
    updateDeclined_ = std::move(declined);
    if (bringForward(WindowKind::updateCheck, true)) return;  // it keeps the install it was made with
    if (!hasMaker(bool(makers_.quitCheck), WindowKind::updateCheck)) return;
    auto weak = weak_from_this();
    Action proceed = [weak, install = std::move(install)] {
        if (auto self = weak.lock()) {
            self->updateDeclined_ = nullptr;  // so that the close reports no decline
            self->close(WindowKind::updateCheck);
        }
        if (install) install();
    };
    Action cancel = [weak] {
        if (auto self = weak.lock()) self->close(WindowKind::updateCheck);
    };
    auto maker = makers_.quitCheck;
    make(WindowKind::updateCheck,
         {.title = "Install the update", .root = [maker, proceed, cancel] { return maker(true, proceed, cancel); }},
         true);
}

void WindowManager::openUpdateRequired() {
    if (!bringForward(WindowKind::updateRequired, true)) {
        if (!hasMaker(bool(makers_.updateRequired), WindowKind::updateRequired)) return;
        make(WindowKind::updateRequired, {.title = "Update Vestagon", .root = makers_.updateRequired}, true);
    }
    if (auto* window = this->window(WindowKind::updateRequired)) window->setCloseButtonHidden(true);
}

void WindowManager::openAnswer(const std::string& title, const std::string& line) {
    if (!hasMaker(bool(makers_.answer), WindowKind::answer)) return;
    close(WindowKind::answer);
    Action close = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->close(WindowKind::answer);
    };
    make(WindowKind::answer,
         {.title = title, .root = [maker = makers_.answer, line, close] { return maker(line, close); }}, true);
}

void WindowManager::openQuitCheck() {
    close(WindowKind::whatsNew);
    if (bringForward(WindowKind::updateCheck, true)) return;  // no quit check beside the update check
    if (bringForward(WindowKind::quitCheck, true)) return;
    if (!hasMaker(bool(makers_.quitCheck), WindowKind::quitCheck)) return;
    auto weak = weak_from_this();
    auto terminate = questions_.terminate;
    Action proceed = [weak, terminate] {
        if (auto self = weak.lock()) self->close(WindowKind::quitCheck);
        if (terminate) terminate();
    };
    Action cancel = [weak] {
        if (auto self = weak.lock()) self->close(WindowKind::quitCheck);
    };
    auto maker = makers_.quitCheck;
    make(WindowKind::quitCheck,
         {.title = "Vestagon is on", .root = [maker, proceed, cancel] { return maker(false, proceed, cancel); }}, true);
}

void WindowManager::openReport() {
    if (!hasMaker(bool(makers_.report), WindowKind::report)) return;
    // Starts the report every time, also with the window open.
    makers_.report([weak = weak_from_this()](std::function<platform::ui::View(Action)> root) {
        auto self = weak.lock();
        if (!self || self->bringForward(WindowKind::report, false)) return;
        Action close = [weak] {
            if (auto manager = weak.lock()) manager->close(WindowKind::report);
        };
        self->make(WindowKind::report,
                   {.title = "Report a problem", .root = [root = std::move(root), close] { return root(close); }},
                   false);
    });
}

void WindowManager::offerWhatsNew(bool forced, bool mainWasOpen) {
    if (isOpen(WindowKind::whatsNew)) return;
    const auto& store = *store_;
    bool homeReady = questions_.homeReady && questions_.homeReady();
    bool screenLocked = questions_.screenLocked && questions_.screenLocked();
    bool unlockInHand = isOpen(WindowKind::confirm) || store.pendingConfirm.get() || store.hasCurrentUnlock();
    bool ownerCheck = isOpen(WindowKind::quitCheck) || isOpen(WindowKind::updateCheck) ||
                      store.turnOffRequested.get() || store.ownerChecksOpen.get() > 0;
    if (!homeReady || screenLocked || unlockInHand || ownerCheck || isOpen(WindowKind::updateRequired) ||
        !launchFinished)
        return;
    if (!forced && ((store.armed.get() && !store.ownerSeenThisSitting()) || mainWasOpen)) return;
    if (!makers_.whatsNew) return;
    auto sheet = makers_.whatsNew(forced);
    if (!sheet || !sheet->root) return;
    std::string title = sheet->isVersion ? "What's new in Vestagon " + sheet->version : "New in Vestagon";
    auto weak = weak_from_this();
    Action close = [weak] {
        if (auto self = weak.lock()) self->close(WindowKind::whatsNew);
    };
    auto go = [weak](const Action& requestPlace) {
        if (auto self = weak.lock()) {
            self->close(WindowKind::whatsNew);
            self->openMain();
        }
        if (requestPlace) requestPlace();
    };
    make(WindowKind::whatsNew, {.title = title, .root = [root = sheet->root, go, close] { return root(go, close); }},
         false);
}

void WindowManager::openTurnOnConfirm() {
    if (bringForward(WindowKind::turnOnConfirm, true)) return;
    if (!hasMaker(bool(makers_.turnOnConfirm), WindowKind::turnOnConfirm)) return;
    auto weak = weak_from_this();
    auto store = store_;
    Action turnOn = [weak, store] {
        if (auto self = weak.lock()) self->close(WindowKind::turnOnConfirm);
        // A guard turned on meanwhile by other means is not turned on a second time.
        if (!store->armed.get()) store->turnOn(ArmSource::owner());
    };
    Action cancel = [weak] {
        if (auto self = weak.lock()) self->close(WindowKind::turnOnConfirm);
    };
    auto maker = makers_.turnOnConfirm;
    make(WindowKind::turnOnConfirm,
         {.title = "Vestagon", .root = [maker, turnOn, cancel] { return maker(turnOn, cancel); }}, true);
}

void WindowManager::offerVault() {
    auto& loop = platform::runtime().loop();
    loop.schedule(platform::ClockKind::uptime, platform::clockSeconds(platform::ClockKind::uptime) + vaultOfferDelay,
                  [weak = weak_from_this()] {
                      auto self = weak.lock();
                      if (!self || !self->makers_.shouldOfferVault || !self->makers_.shouldOfferVault()) return;
                      if (self->bringForward(WindowKind::vaultOffer, true)) return;
                      if (!self->hasMaker(bool(self->makers_.vaultOffer), WindowKind::vaultOffer)) return;
                      Action close = [weak] {
                          if (auto s = weak.lock()) s->closeVaultOffer();
                      };
                      auto maker = self->makers_.vaultOffer;
                      self->make(WindowKind::vaultOffer,
                                 {.title = "Web vault", .root = [maker, close] { return maker(close); }}, true);
                  });
}

}  // namespace vestagon
