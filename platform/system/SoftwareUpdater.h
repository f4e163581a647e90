#pragma once
// The software-update framework as the program meets it: an updater that checks a feed, downloads an update
// and hands over a block that installs it, and the answers the program gives it as its delegate.
//
//     auto updater = makeSoftwareUpdater();
//     updater->setDelegate(bridge);                        // held weakly
//     updater->setHTTPHeaders({{"X-Vestagon-Build", "1.5 (212)"}});
//     updater->start();
//     if (!updater->sessionInProgress()) updater->checkForUpdatesInBackground();
//
// Every delegate call arrives on the main actor. On Linux the program updates only as it was installed (a
// package from the system's software sources, or a newer build installed over it), so the live updater never
// fetches a feed, downloads or installs anything: a background check ends with no update, and a check the
// person asked for ends on the error path (`noUpdatesHere`) after a short answer saying how this copy is
// updated (a desktop notice, or a window without a notification server). Tests install a scripted updater
// (ScopedSoftwareUpdater).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Installable.h"
#include "platform/system/InstalledCopy.h"

namespace platform {

/// An update the feed offers: the version shown to people and the build version.
struct UpdateItem {
    std::optional<std::string> displayVersion;
    std::optional<std::string> version;

    bool operator==(const UpdateItem&) const = default;
};

/// The person's choice in the updater's own update window; `skip` is the first choice value.
enum class UpdateChoice { skip = 0, install = 1, dismiss = 2 };

/// What the updater tells about the update it is about to show.
struct UpdateUserState {
    bool userInitiated = false;
};

/// The updater's delegate and the user driver's delegate in one. Main actor.
class SoftwareUpdaterDelegate {
public:
    virtual ~SoftwareUpdaterDelegate() = default;
    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void didNotFindUpdate() = 0;
    /// The update will install when the program quits; `installNow` installs it at once (it quits and
    /// relaunches the program). True: the program takes charge of the install.
    virtual bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) = 0;
    virtual void userDidMakeChoice(UpdateChoice choice, const UpdateItem& item) = 0;
    /// True: the relaunch waits until the program calls `resume`.
    virtual bool shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> resume) = 0;
    virtual void willRelaunchApplication() = 0;
    /// An update cycle ended; the error's code when it ended on one.
    virtual void didFinishUpdateCycle(std::optional<int> errorCode) = 0;
    virtual void didAbortWithError(int errorCode) = 0;
    /// Whether the program shows reminders of scheduled updates itself.
    virtual bool supportsGentleScheduledUpdateReminders() = 0;
    virtual bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) = 0;
    virtual void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                                           UpdateUserState state) = 0;
    virtual void standardUserDriverDidReceiveUserAttention(const UpdateItem& item) = 0;
};

class SoftwareUpdater {
public:
    /// The error code of a check on a system where the program does not update itself.
    static constexpr int noUpdatesHere = 4001;

    virtual ~SoftwareUpdater() = default;
    /// The delegate, held weakly; calls after it has gone do nothing.
    virtual void setDelegate(std::weak_ptr<SoftwareUpdaterDelegate> delegate) = 0;
    virtual void start() = 0;
    /// The headers of every feed request, replacing those set before.
    virtual void setHTTPHeaders(std::map<std::string, std::string> headers) = 0;
    virtual const std::map<std::string, std::string>& httpHeaders() const = 0;
    /// A check or an update is under way.
    virtual bool sessionInProgress() const = 0;
    virtual void checkForUpdatesInBackground() = 0;
    /// A check the person asked for; the updater shows its own progress and result.
    virtual void checkForUpdates() = 0;
    /// The user driver closes the update installation it shows.
    virtual void dismissUpdateInstallation() = 0;
};

using SoftwareUpdaterMaker = std::function<std::unique_ptr<SoftwareUpdater>()>;

/// The answer to a check the person asked for: how a copy of the program in `place` is updated.
std::string updatesLine(ProgramPlace place);
/// The same in the few words of a row's value: "With system updates" for a package, "No updates" otherwise.
std::string updatesWords(ProgramPlace place);

/// The live updater (see above). Its one line for a check the person asked for goes to the desktop's
/// notification centre while a notification server owns org.freedesktop.Notifications; without one,
/// `inWindow` shows it (none: the notification centre is given it regardless).
std::unique_ptr<SoftwareUpdater> makeLiveSoftwareUpdater(std::function<void(const std::string&)> inWindow = nullptr);

/// An updater from the maker a test installed, else a live one with `inWindow`.
std::unique_ptr<SoftwareUpdater> makeSoftwareUpdater(std::function<void(const std::string&)> inWindow = nullptr);

/// Installs `maker` for the life of the object (tests).
using ScopedSoftwareUpdater = Installable<SoftwareUpdaterMaker>::Scoped;

}  // namespace platform
