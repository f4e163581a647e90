#include "Kestrane/upkeep/UpdateDriver.h"

#include "Kestrane/core/KestraneStore.h"
#include "Kestrane/upkeep/UpdateWording.h"
#include "platform/foundation/Logger.h"
#include "platform/runtime/After.h"

namespace vestagon {

namespace {

const platform::Logger& log() {
    static const platform::Logger logger("update");
    return logger;
}

std::string textOf(const platform::UpdateItem& item) {
    return UpdateWording::versionText(item.displayVersion, item.version);
}

}  // namespace

UpdateDriver::UpdateDriver(Parts parts) : c_(std::move(parts)) {}

std::shared_ptr<UpdateDriver> UpdateDriver::make(Parts parts) {
    auto driver = std::make_shared<UpdateDriver>(std::move(parts));
    if (driver->c_.updater) driver->c_.updater->setDelegate(driver);
    return driver;
}

constinit platform::SharedInstance<UpdateDriver> UpdateDriver::instance;

bool UpdateDriver::guardOn() const { return c_.store && c_.store->armed.get(); }

void UpdateDriver::removeNotice() {
    if (c_.removeDeliveredNotice) c_.removeDeliveredNotice();
}

void UpdateDriver::start() {
    std::weak_ptr<UpdateDriver> weak = weak_from_this();
    if (c_.store)
        c_.store->updateWaitsForLock.publisher()
            .receiveOnMain()
            .sink([weak](bool waits) {
                if (auto self = weak.lock()) self->c_.updates->installsAtLock = waits;
            })
            .store(cancellables_);
    if (c_.versionLabel) c_.updater->setHTTPHeaders({{buildHeader, *c_.versionLabel}});
    log().notice("updater starts: build header {}", platform::Public(c_.versionLabel.value_or("none")));
    c_.updater->start();
    firstCheck_ = platform::spawn([weak]() -> platform::Async<void> {
        // A cancelled sleep goes on at once: the first check is not skipped.
        co_await platform::sleepFor(firstCheckDelay, platform::ClockKind::uptime);
        auto self = weak.lock();
        if (!self || self->c_.updater->sessionInProgress() || self->ready_->block) co_return;
        self->c_.updater->checkForUpdatesInBackground();
    });
}

void UpdateDriver::checkForUpdates() {
    if (!postponedInstall_ && !ready_->block) {
        installWhenReady_ = true;
        if (c_.activate) c_.activate();
        c_.updater->checkForUpdates();
        return;
    }
    if (!postponedInstall_) {
        std::weak_ptr<UpdateDriver> weak = weak_from_this();
        postponedInstall_ = [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (self->c_.store) self->c_.store->updateWithdrawn();
            self->ready_->runReadyInstall();
        };
    }
    askOwnerOrResume();
}

void UpdateDriver::userCheck() {
    if (c_.activate) c_.activate();
    c_.updater->checkForUpdates();
}

void UpdateDriver::askOwnerOrResume() {
    if (!postponedInstall_) return;
    bool approved = c_.store && c_.store->quitApproved();
    bool recorded = c_.store && c_.store->hasPendingUpdateInstall();
    if (!approved && guardOn() && !recorded && c_.openUpdateCheck) {
        std::weak_ptr<UpdateDriver> weak = weak_from_this();
        c_.openUpdateCheck(
            [weak] {
                if (auto self = weak.lock()) self->resumeInstall();
            },
            [weak] {
                // The postponed install stays: the next install action asks again.
                if (auto self = weak.lock()) self->c_.updater->dismissUpdateInstallation();
            });
        return;
    }
    resumeInstall();
}

void UpdateDriver::resumeInstall() {
    if (!postponedInstall_) return;
    auto install = std::exchange(postponedInstall_, nullptr);
    approvedForInstall_ = guardOn();
    std::int64_t mine = ++approvalNumber_;
    auto lapse = [mine](UpdateDriver& d) {
        // Only the approval this lapse was started for: a newer one keeps its own 60 s.
        if (d.approvalNumber_ != mine || !d.approvedForInstall_) return;
        d.approvedForInstall_ = false;
        if (d.c_.store) d.c_.store->withdrawQuitApproval();
    };
    approvalLapse_ = platform::after(approvalLapse, platform::weakly(shared_from_this(), lapse));
    install();
}

void UpdateDriver::installByItself() {
    if (!ready_->block) return;
    log().notice("update installs by itself");
    removeNotice();
    ready_->runReadyInstall();
}

void UpdateDriver::withdraw() {
    ready_->reset();
    if (c_.store) c_.store->updateWithdrawn();
}

// ---- The framework's questions and reports -----------------------------------------------------------

void UpdateDriver::didFindValidUpdate(const platform::UpdateItem& item) {
    auto text = textOf(item);
    log().notice("update found: {}", platform::Public(text));
    c_.updates->available = text;
}

void UpdateDriver::didNotFindUpdate() {
    log().notice("no update");
    c_.updates->available = std::nullopt;
}

bool UpdateDriver::willInstallUpdateOnQuit(const platform::UpdateItem& item, std::function<void()> installNow) {
    auto text = textOf(item);
    log().notice("update ready: {} (asked to install: {})", platform::Public(text), installWhenReady_ ? 1 : 0);
    ready_->reset();
    ready_->block = std::move(installNow);
    c_.updates->available = text;
    std::weak_ptr<UpdateDriver> weak = weak_from_this();
    auto installer = [weak] {
        if (auto self = weak.lock()) self->installByItself();
    };
    if (installWhenReady_) {
        installWhenReady_ = false;
        if (guardOn() && c_.store) c_.store->updateReady(installer);
        checkForUpdates();
    } else if (c_.store) {
        c_.store->updateReady(installer);
    }
    return true;
}

void UpdateDriver::userDidMakeChoice(platform::UpdateChoice choice, const platform::UpdateItem&) {
    if (choice != platform::UpdateChoice::skip) return;
    withdraw();
    c_.updates->available = std::nullopt;
    removeNotice();
}

bool UpdateDriver::shouldPostponeRelaunch(const platform::UpdateItem&, std::function<void()> resume) {
    if (!c_.store || c_.store->quitApproved() || !guardOn() || c_.store->hasPendingUpdateInstall()) return false;
    log().notice("relaunch waits for the owner check");
    postponedInstall_ = std::move(resume);
    askOwnerOrResume();
    return true;
}

void UpdateDriver::willRelaunchApplication() {
    c_.updates->available = std::nullopt;
    removeNotice();
}

void UpdateDriver::didFinishUpdateCycle(std::optional<int>) { installWhenReady_ = false; }

void UpdateDriver::didAbortWithError(int errorCode) {
    // On a system without an update feed, a check the owner asked for ends here after its answer: the normal
    // outcome, not a fault.
    if (errorCode == platform::SoftwareUpdater::noUpdatesHere)
        log().notice("update check answered: {}", platform::Public(platform::updatesLine(c_.place)));
    else
        log().error("updater stopped: error {}", errorCode);
    installWhenReady_ = false;
    withdraw();
    if (c_.store) c_.store->updateNotInstalled();
    if (approvedForInstall_) {
        approvedForInstall_ = false;
        ++approvalNumber_;
        if (c_.store) c_.store->withdrawQuitApproval();
    }
}

void UpdateDriver::standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const platform::UpdateItem& item,
                                                             platform::UpdateUserState state) {
    auto text = textOf(item);
    bool remind = !handleShowingUpdate && !state.userInitiated;
    c_.updates->available = text;
    if (remind) c_.updates->remind(text);
}

void UpdateDriver::standardUserDriverDidReceiveUserAttention(const platform::UpdateItem&) { removeNotice(); }

}  // namespace vestagon
