#pragma once
// The e-mail alert sender: hands the web service one multipart upload ("api/alert") for each event the
// store reports (an unlock nobody confirmed, a watched item opened, camera access switched off), and tells
// the store each upload's outcome.
//
// Every alert is a body file in "outbox-alerts" (folder 0700, files 0600) uploaded by the background
// session "vestagon.alerts", so an upload outlives the program; after a relaunch the sender finds its
// uploads again through their task descriptions ("<event id>|<body path>") and removes bodies that no upload
// needs once they are a day old. Bodies that an earlier build left in a shared temporary folder are copied
// into the outbox and sent once more from the copy when their upload ends without an answer; the program
// has no such folder (`temporaryFolder` none), tests give one of their own.
//
// The program makes one sender (makeLiveAlertSender) and the store holds it as its AlertSending; the store
// sets onResult and stillQueued. Everything runs on the main actor; tasks hold the sender weakly.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrane/account/VaultAccount.h"
#include "Kestrane/alerts/AlertBody.h"
#include "Kestrane/alerts/AlertSending.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/URL.h"
#include "platform/net/URLSession.h"
#include "platform/runtime/Published.h"

namespace vestagon {

/// "outbox-alerts" in the program's Application Support folder. Building it creates nothing.
std::filesystem::path alertOutboxFolder();

class AlertSender final : public AlertSending,
                          public platform::URLSessionDelegate,
                          public platform::ObservableObject,
                          public std::enable_shared_from_this<AlertSender> {
public:
    using Result = AlertSenderResult;
    using SessionMaker =
        std::function<std::shared_ptr<platform::URLSession>(std::weak_ptr<platform::URLSessionDelegate>)>;

    struct Parts {
        std::shared_ptr<VaultAccount> account;
        /// The base of the route "api/alert"; none: nothing can be sent.
        std::optional<platform::URL> serviceURL;
        std::shared_ptr<platform::Defaults> defaults;
        /// The computer's display name and time zone, as the fields carry them.
        std::function<std::string()> deviceName;
        std::function<std::string()> timeZone;
        /// Where bodies are written; none: alertOutboxFolder().
        std::optional<std::filesystem::path> folder;
        /// Where earlier builds wrote their bodies; none in the program.
        std::optional<std::filesystem::path> temporaryFolder;
        /// Makes the background session instead of the live "vestagon.alerts" (tests).
        SessionMaker makeSession;
    };

    /// Builds the sender and starts its launch clean-up on the next turns of the main actor.
    static std::shared_ptr<AlertSender> make(Parts parts);
    ~AlertSender() override;

    /// The program's one sender (set by makeLiveAlertSender; none before).
    static platform::SharedInstance<AlertSender> instance;

    /// The owner's e-mail alert switch ("alerts.on"), bound by the alerts view.
    platform::Published<bool> wantsAlerts;
    /// Stores the switch and publishes it.
    void setWantsAlerts(bool on);
    /// The account's "alerts off": the switch goes off (an account deletion).
    void alertsOff() { setWantsAlerts(false); }

    /// The tidying of free text that travels with an alert; none when nothing is left.
    static std::optional<std::string> cleanField(const std::optional<std::string>& text);

    // AlertSending
    bool canSendAlerts() const override;
    bool alertsWillSend() const override;
    bool send(const AlertFacts& facts) override;
    platform::Async<std::vector<platform::UUID>> sendBatch(std::vector<AlertFacts> batch) override;
    platform::Async<std::set<platform::UUID>> uploadsOnTheirWay() override;

    // URLSessionDelegate: one upload ended.
    void urlSessionTaskDidComplete(platform::URLSession& session, platform::URLSessionTask& task,
                                   const std::optional<platform::URLError>& error) override;

    /// Body file names of the uploads this process started and has not seen end, with their event ids.
    const std::map<std::string, platform::UUID>& started() const { return started_; }
    const std::filesystem::path& folder() const { return folder_; }
    /// Finishes when the launch clean-up has run (tests).
    platform::Task<void> cleanupTask() const { return cleanup_; }

private:
    explicit AlertSender(Parts parts);

    std::shared_ptr<platform::URLSession> session();
    /// An alert's body as it is written: its file in the outbox and its boundary.
    struct Body {
        platform::UUID eventID;
        std::filesystem::path file;
        std::string boundary;
        platform::Data bytes;
        bool written = false;
    };
    static Body makeBody(const AlertFacts& facts, const AlertDevice& device, const std::filesystem::path& folder);
    /// Starts the upload of a body made by makeBody(): from its file, or from memory where it was not written.
    void startBody(Body body, const std::string& token);
    static platform::Async<void> launchCleanup(std::weak_ptr<AlertSender> weak);
    void removeStaleBodies(platform::Date cutOff, const std::set<std::string>& kept) const;
    platform::Async<void> rescueEarlierBodies(std::shared_ptr<platform::URLSession> session);
    void startUpload(const platform::UUID& eventID, const std::filesystem::path& body, const std::string& token,
                     const std::string& boundary, std::optional<platform::Data> inMemory = std::nullopt);
    void finishUpload(const platform::UUID& eventID, int status, const std::filesystem::path& body,
                      const std::optional<std::filesystem::path>& copy, std::optional<int> urlError);
    void report(const platform::UUID& eventID, int status);
    /// The body is an alert body directly inside the outbox or the earlier builds' folder.
    bool isOwnBody(const std::filesystem::path& body) const;
    bool inTemporaryFolder(const std::filesystem::path& body) const;

    Parts c_;
    std::filesystem::path folder_;
    std::map<std::string, platform::UUID> started_;
    /// The outbox could not take an alert's body: said once, until one is written again.
    bool bodyNotWrittenSaid_ = false;
    std::shared_ptr<platform::URLSession> session_;
    platform::Task<void> cleanup_;
};

/// The program's sender over the live account and the live session, kept as AlertSender::instance.pointer().
std::shared_ptr<AlertSender> makeLiveAlertSender(std::shared_ptr<VaultAccount> account, platform::URL serviceURL,
                                                 std::function<std::string()> deviceName,
                                                 std::function<std::string()> timeZone);

}  // namespace vestagon
