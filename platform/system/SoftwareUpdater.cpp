#include "platform/system/SoftwareUpdater.h"

#include "platform/foundation/Logger.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/AnswerNotice.h"

namespace platform {

std::string updatesLine(ProgramPlace place) {
    switch (place) {
        case ProgramPlace::package:
            return "This copy of Vestagon came as a Debian package. It is updated with your system's software "
                   "updates only when the package came from a software source; otherwise, install a newer package.";
        case ProgramPlace::prefix:
            return "This copy of Vestagon was installed from a build and gets no updates. To update it, install a "
                   "newer build.";
        case ProgramPlace::elsewhere: break;
    }
    return "This copy of Vestagon runs from a build folder and gets no updates. To update it, build a newer version.";
}

std::string updatesWords(ProgramPlace place) {
    return place == ProgramPlace::package ? "With system updates" : "No updates";
}

namespace {

const Logger& log() {
    static const Logger logger("update");
    return logger;
}

/// The line as a desktop notice while a notification server is there to show it; else through `inWindow`,
/// so that the person who asked sees an answer.
void answer(std::function<void(const std::string&)> inWindow) {
    NotificationRequest request;
    request.identifier = "vestagon.update.system";
    request.content.title = "Vestagon";
    request.content.body = updatesLine(runningProgramPlace());
    request.content.threadIdentifier = "updates";
    postAnswer(std::move(request), std::move(inWindow));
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
    log().notice("updater: no feed is fetched; updates come as this copy was installed");
    return makeLiveSoftwareUpdater(std::move(inWindow));
}

}  // namespace platform
