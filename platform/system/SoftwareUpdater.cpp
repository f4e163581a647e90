#include "platform/system/SoftwareUpdater.h"

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/Task.h"
#include "platform/system/NotificationPermission.h"
#include "platform/system/UserNotifications.h"

namespace platform {

namespace {

const Logger& log() {
    static const Logger logger("update");
    return logger;
}

constexpr const char* systemUpdatesLine = "Vestagon updates come with your system's software updates.";

void postLine() {
    NotificationRequest request;
    request.identifier = "vestagon.update.system";
    request.content.title = "Vestagon";
    request.content.body = systemUpdatesLine;
    request.content.threadIdentifier = "updates";
    UserNotificationCenter::current().add(std::move(request));
}

/// The line as a desktop notice while a notification server is there to show it; else through `inWindow`,
/// so that the person who asked sees an answer.
void answer(std::function<void(const std::string&)> inWindow) {
    if (!inWindow) {
        postLine();
        return;
    }
    spawn([inWindow = std::move(inWindow)]() -> Async<void> {
        auto permission = makeNotificationPermission();
        auto asking = permission->authorizationStatus();
        if (co_await asking == NotificationAuthorization::authorized) {
            postLine();
        } else {
            log().notice("updater: no notification server; the answer is shown in a window");
            inWindow(systemUpdatesLine);
        }
    });
}

/// Checks nothing: there is no feed to fetch on this system. Each check answers one turn later, as an
/// updater that asked the network would.
class SystemUpdatesOnly final : public SoftwareUpdater {
public:
    explicit SystemUpdatesOnly(std::function<void(const std::string&)> notice) : notice_(std::move(notice)) {}

    void setDelegate(std::weak_ptr<SoftwareUpdaterDelegate> delegate) override { delegate_ = std::move(delegate); }
    void start() override { started_ = true; }
    void setHTTPHeaders(std::map<std::string, std::string> headers) override { headers_ = std::move(headers); }
    const std::map<std::string, std::string>& httpHeaders() const override { return headers_; }
    bool sessionInProgress() const override { return *checking_; }

    void checkForUpdatesInBackground() override {
        if (!started_ || *checking_) return;
        *checking_ = true;
        runtime().loop().post([delegate = delegate_, checking = checking_] {
            *checking = false;
            auto d = delegate.lock();
            if (!d) return;
            d->didNotFindUpdate();
            d->didFinishUpdateCycle(std::nullopt);
        });
    }

    void checkForUpdates() override {
        if (*checking_) return;
        *checking_ = true;
        runtime().loop().post([delegate = delegate_, checking = checking_, notice = notice_] {
            *checking = false;
            answer(notice);
            auto d = delegate.lock();
            if (!d) return;
            d->didAbortWithError(noUpdatesHere);
            d->didFinishUpdateCycle(noUpdatesHere);
        });
    }

    void dismissUpdateInstallation() override {}

private:
    std::function<void(const std::string&)> notice_;
    std::weak_ptr<SoftwareUpdaterDelegate> delegate_;
    std::map<std::string, std::string> headers_;
    bool started_ = false;
    std::shared_ptr<bool> checking_ = std::make_shared<bool>(false);
};

}  // namespace

std::unique_ptr<SoftwareUpdater> makeLiveSoftwareUpdater(std::function<void(const std::string&)> notice) {
    return std::make_unique<SystemUpdatesOnly>(std::move(notice));
}

std::unique_ptr<SoftwareUpdater> makeSoftwareUpdater(std::function<void(const std::string&)> inWindow) {
    if (const SoftwareUpdaterMaker* maker = Installable<SoftwareUpdaterMaker>::installed()) return (*maker)();
    log().notice("updater: updates come with the system's software updates; no feed is fetched");
    return makeLiveSoftwareUpdater(std::move(inWindow));
}

}  // namespace platform
