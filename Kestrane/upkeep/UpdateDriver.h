#pragma once
// The program's one contact with the update framework. It decides when checks run, publishes what the
// framework finds into UpdateState, keeps the framework's install block in ReadyInstall and gives the store
// an installer, so that while the guard is on an update installs only after the next screen lock; and it
// puts the owner proof (the update check window) in front of an install or relaunch the owner starts while
// the guard is on. The program never lets the framework show a scheduled update itself: the update row and
// the reminder notice do.
//
// It is the framework's delegate; every answer arrives on the main actor. The 20 s first check and the 60 s
// lapse of an approval are main-actor tasks that hold the driver weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Kestrane/upkeep/ReadyInstall.h"
#include "Kestrane/upkeep/UpdateState.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/system/SoftwareUpdater.h"

namespace vestagon {

class KestraneStore;

class UpdateDriver final : public platform::SoftwareUpdaterDelegate, public std::enable_shared_from_this<UpdateDriver> {
public:
    using Action = std::function<void()>;

    struct Parts {
        std::shared_ptr<KestraneStore> store;
        std::shared_ptr<UpdateState> updates;
        std::unique_ptr<platform::SoftwareUpdater> updater;
        /// Opens the update check window (the owner proof) with its install and declined actions.
        std::function<void(Action install, Action declined)> openUpdateCheck;
        /// Brings the program in front of other applications.
        Action activate;
        /// Takes a shown reminder notice off the screen.
        Action removeDeliveredNotice;
        /// The build header's value (appVersionLabel); none: no header.
        std::optional<std::string> versionLabel;
        /// Where this copy runs from: a check on a system without a feed answers how such a copy is updated,
        /// and the log says the same.
        platform::ProgramPlace place = platform::ProgramPlace::elsewhere;
    };

    static constexpr const char* buildHeader = "X-Vestagon-Build";
    static constexpr double firstCheckDelay = 20.0;
    static constexpr double approvalLapse = 60.0;

    explicit UpdateDriver(Parts parts);
    /// The updater is made with the driver as its delegate, not yet started.
    static std::shared_ptr<UpdateDriver> make(Parts parts);

    /// The program's driver, once installed (none before).
    static platform::SharedInstance<UpdateDriver> instance;

    /// Once, at launch: mirrors the store's lock wait, sets the build header, starts the updater and plans
    /// the first background check.
    void start();
    /// The owner's install action: installs what waits (after the proof while the guard is on), or starts a
    /// check meant to install at once.
    void checkForUpdates();
    /// A check the person asked for, for an install that is not meant to follow at once.
    void userCheck();
    /// An install waits: a postponed one, or a downloaded block.
    bool installWaits() const { return bool(postponedInstall_) || bool(ready_->block); }
    /// The installer the store runs (at once while off, after the next lock while on).
    void installByItself();

    platform::SoftwareUpdater& updater() { return *c_.updater; }
    ReadyInstall& ready() { return *ready_; }
    bool approvedForInstall() const { return approvedForInstall_; }
    bool installWhenReady() const { return installWhenReady_; }
    bool hasPostponedInstall() const { return bool(postponedInstall_); }

    // ---- The framework's questions and reports ---------------------------------------------------------
    void didFindValidUpdate(const platform::UpdateItem& item) override;
    void didNotFindUpdate() override;
    bool willInstallUpdateOnQuit(const platform::UpdateItem& item, std::function<void()> installNow) override;
    void userDidMakeChoice(platform::UpdateChoice choice, const platform::UpdateItem& item) override;
    bool shouldPostponeRelaunch(const platform::UpdateItem& item, std::function<void()> resume) override;
    void willRelaunchApplication() override;
    void didFinishUpdateCycle(std::optional<int> errorCode) override;
    void didAbortWithError(int errorCode) override;
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const platform::UpdateItem&, bool) override {
        return false;
    }
    void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const platform::UpdateItem& item,
                                                   platform::UpdateUserState state) override;
    void standardUserDriverDidReceiveUserAttention(const platform::UpdateItem& item) override;

private:
    void askOwnerOrResume();
    void resumeInstall();
    void removeNotice();
    /// Drops the held block and the store's installer (skipped version, error).
    void withdraw();
    bool guardOn() const;

    Parts c_;
    platform::CancellableSet cancellables_;
    std::function<void()> postponedInstall_ = {};
    bool approvedForInstall_ = false;
    /// Moved on by every approval: a pending lapse clears only the approval it was started for.
    std::int64_t approvalNumber_ = 0;
    std::shared_ptr<ReadyInstall> ready_ = std::make_shared<ReadyInstall>();
    bool installWhenReady_ = false;
    platform::Task<void> firstCheck_;
    platform::Task<void> approvalLapse_;
};

}  // namespace vestagon
