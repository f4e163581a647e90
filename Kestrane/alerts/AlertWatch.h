#pragma once
// The check-in watch: keeps the web service told while the guard is on, so that the service can alert
// the owner when this computer goes silent (the backstop) or an unlock is never resolved.
//
// Every check-in is an op in a persisted outbox ("watch.outbox", rules in AlertWatchOutbox). Ops go out on
// two URL sessions: an immediate in-memory one (10 s per request) and the background session
// "vestagon.watch", whose uploads from files outlive the program and are found again after a relaunch by
// their task descriptions. Beats tell on, off, asleep, quitting and updating; a heartbeat repeats the on-beat
// every 144 to 216 s. A beat that comes within `beatSpacing` of the last one sent waits for the end of that
// spacing, and the beats queued meanwhile replace it, so that a storm of sleeps and wakes costs a beat a
// second, not one for each. A system sleep is held for at most `sleepHoldSeconds` while the newest beat (or
// the one waiting out the spacing) or a cancel or release is still out on the immediate channel; a sleep
// announced while one is held joins its hold.
//
// The program makes one shared watch in its builder and hands it to the store as its AlertWatching; the
// account, push sync and the quit path reach it directly, sleep and quitting through their notices. Tests
// build their own over fakes and see its outbox, holds and heartbeat only through
// tests/support/AlertWatchProbe.h. Everything runs on the main actor; tasks and callbacks hold the watch
// weakly and end quietly when it is gone. The watch has no stop: its observers, its power registration and
// its sessions live as long as it does.
//
// Left out on purpose: the keep-awake activity does nothing unless given (nothing throttles the program on
// Linux, and it must not keep the computer awake).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kestrane/account/VaultAccount.h"
#include "Kestrane/alerts/AlertWatchOutbox.h"
#include "Kestrane/alerts/AlertWatching.h"
#include "Kestrane/alerts/OutboxFiles.h"
#include "Kestrane/alerts/WatchRequests.h"
#include "platform/foundation/Defaults.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/SharedInstance.h"
#include "platform/net/URLSession.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/runtime/Task.h"
#include "platform/system/SystemPower.h"

namespace testsupport {
struct AlertWatchProbe;
}

namespace vestagon {

class AlertWatch final : public AlertWatching,
                         public platform::URLSessionDelegate,
                         public std::enable_shared_from_this<AlertWatch> {
public:
    using SessionMaker = std::function<std::shared_ptr<platform::URLSession>(
        AlertWatchChannel, std::weak_ptr<platform::URLSessionDelegate>)>;

    /// The account as the watch reads it.
    struct Account {
        /// A session is stored and no account deletion is pending.
        std::function<bool()> isSignedIn;
        /// The stored session's bearer token.
        std::function<std::optional<std::string>()> token;
        /// The keychain's session item exists but could not be read.
        std::function<bool()> sessionUnreadable;
    };

    /// The closures over the account object: its service test, its token and its unreadable session.
    static Account accountOver(const std::shared_ptr<VaultAccount>& account);

    struct Parts {
        Account account;
        /// The base of every route ("api/watch/<route>").
        std::optional<platform::URL> serviceURL;
        std::shared_ptr<platform::Defaults> defaults;
        /// The background session's identifier; none: one ephemeral session serves both channels and nothing
        /// is picked up after a relaunch.
        std::optional<std::string> sessionIdentifier;
        /// Makes the two sessions instead of the live ones (tests).
        SessionMaker makeSession;
        /// Given to the ephemeral sessions (tests, demos).
        std::vector<std::shared_ptr<platform::URLProtocol>> protocolClasses;
        std::function<bool()> emailAlerts;
        std::function<std::string()> deviceId;
        std::function<std::string()> deviceName;
        std::function<std::string()> timeZone;
        /// Whether the program starts at login; none when that cannot be told.
        std::function<std::optional<bool>()> loginItem;
        /// This login session's mark ({"boot", "session"}); none when it cannot be read.
        std::function<std::optional<platform::Json>()> sessionMark;
        /// The outbox folder; none: defaultOutboxFolder().
        std::optional<std::filesystem::path> folder;
        /// Where earlier builds kept the same files; none on Linux (tests give a folder of their own).
        std::optional<std::filesystem::path> legacyFolder;
        /// Sleep, power-off and wake (none: the session's workspace centre).
        platform::NoticeCenter* workspace = nullptr;
        /// The program's activation and quitting (none: the runtime's centre).
        platform::NoticeCenter* appCenter = nullptr;
        double heartbeatInterval = 180;
        /// Uniform in [0, 1] (none: a random draw).
        std::function<double()> jitter;
        std::function<platform::Date()> now;
        bool inert = false;
        bool watchesSystemPower = true;
        double sleepHoldSeconds = 5;
        /// The sleep hold's wait (none: a sleep on the uptime clock).
        std::function<platform::Async<void>(double)> waitOutSleepCap;
        /// The keep-awake activity while on (none: nothing).
        std::function<void()> beginActivity;
        std::function<void()> endActivity;
        /// The service's backstop feature (none: always on).
        std::function<bool()> backstopOn;
        /// The first photo's longest side and largest size as uploaded.
        int firstPhotoSide = 1280;
        std::size_t firstPhotoBytes = 700'000;
    };

    /// The only way to a watch: it reads its stored state before anything can reach it.
    static std::shared_ptr<AlertWatch> make(Parts parts);
    ~AlertWatch() override;

    /// The program's one watch (set by its builder; none before).
    static platform::SharedInstance<AlertWatch> instance;

    // Published state for the views.
    platform::Published<bool> sendsWhenSilenced;
    platform::Published<bool> includesFirstPhoto;
    platform::Published<std::optional<platform::Date>> lastCheckIn;
    void setSendsWhenSilenced(bool on);
    void setIncludesFirstPhoto(bool on);

    /// Optional observers (nothing in the program sets them).
    std::function<void(AlertWatchRoute, std::optional<platform::UUID>, AlertWatchResult)> onResult;
    std::function<void(const AlertWatchOp&, std::int64_t, AlertWatchChannel)> onSend;
    std::function<void(const std::string&, std::optional<AlertWatchChannel>, const std::string&)> onAnswer;

    /// Once, with the guard's restored state.
    void startWatch(bool on);
    /// Whether the guard is on as the watch was last told.
    bool isOn() const { return isOn_; }

    // AlertWatching
    void setOn(bool on) override;
    void watchUnlock(const WatchedUnlock& unlock) override;
    void sendPhoto(const platform::UUID& eventID, const platform::Data& jpeg,
                   std::optional<std::uint64_t> sinceUptimeNs) override;
    void extend(const platform::UUID& eventID) override;
    void cancel(const platform::UUID& eventID) override;
    void release(const platform::UUID& eventID) override;
    platform::Async<void> hurry(double seconds) override;
    void updating() override;
    void updateOver() override;

    /// Waits at most `seconds` while the newest beat is on its way (the quit path gives 5.0).
    platform::Async<void> waitForOutbox(double seconds);

    /// The least time, on the wall clock, from one beat sent to the next (a quit or a hurry does not wait).
    static constexpr double beatSpacing = 1.0;

    /// Where the signed-out beats wait, across restarts, until the service has answered them. Each carries
    /// the token of the session it ends, a secret: the program gives a keychain item. Unset: in memory only.
    /// Both calls run on a worker, one at a time, since a keychain may not answer for seconds; the kept beats
    /// join those owed meanwhile when the read answers, and nothing is written over them before.
    struct SignedOutKeeping {
        std::function<std::optional<platform::Data>()> read;
        /// Writes the bytes, or removes the item for none; true when kept.
        std::function<bool(const std::optional<platform::Data>&)> write;
    };
    void keepSignedOutBeatsIn(SignedOutKeeping keeping);
    /// How long a signed-out beat is owed; how long after a failed attempt it goes again.
    static constexpr double signedOutLifetime = 7 * 86'400;
    static constexpr double signedOutRetry = 60;

    // Account hooks.
    void applyBackstop(bool byService);
    void sessionChanged();
    void signingOut(const std::string& token);
    void accountDeleted();

    // URLSessionDelegate
    void urlSessionTaskDidComplete(platform::URLSession& session, platform::URLSessionTask& task,
                                   const std::optional<platform::URLError>& error) override;

private:
    friend struct ::testsupport::AlertWatchProbe;  // the tests' narrow view of the outbox, holds and heartbeat

    using Watched = WatchedRecord;
    enum class SleepKind { sleep, shutDown };
    struct SleepHold {
        std::set<platform::UUID> ops;
        double askedUptime = 0;
        /// Of the sleep that began the hold and of those announced while it lasted; empty once let go.
        std::vector<platform::SystemPower::Allow> allows;
        /// Lets the hold go at its cap; ended when the hold is let go before.
        platform::Task<void> cap;

        SleepHold() = default;
        SleepHold(const SleepHold&) = delete;
        SleepHold& operator=(const SleepHold&) = delete;
        /// A hold that goes with its watch lets its sleep go.
        ~SleepHold() {
            for (auto& allow : allows) allow();
        }
    };
    struct LastQueued {
        bool on = false;
        bool asleep = false;
        platform::Date at;
    };
    struct CancelledCopy {
        std::string name;
        std::int64_t seq = 0;
        bool operator==(const CancelledCopy&) const = default;
    };
    /// What the watch knows of the copies of one attempt of one op (its send key). An absent record reads as
    /// one with nothing set, and a record is erased once nothing in it is set.
    struct SendState {
        /// Copies on their way of an attempt sent, or to be sent, on both channels; 0 for an attempt of one copy.
        int copiesOut = 0;
        /// When each channel's copy went (uptime seconds), by channel name, for the answer's log line.
        std::map<std::string, double> sentAt;
        /// The copy cancelled because the other answered first, named for the log line of its end.
        std::optional<CancelledCopy> cancelledCopy;
        /// Sent in this run while sentThisRunNoted_: the match with the uploads of the last run keeps it.
        bool sentThisRun = false;
        /// Delayed immediate copies planned so far; each waits longer than the one before.
        int immediateResends = 0;
        /// A copy on the immediate channel (or the one session) is out: a sleep hold waits for its answer.
        bool ordinaryOut = false;
        /// An immediate copy went again at once for a sleep hold; its next failure lets the hold go.
        bool resentForSleep = false;

        bool operator==(const SendState&) const = default;
    };
    struct Sent {
        int status = 0;
        bool started = false;
    };
    /// A signed-out beat the service has not answered yet, with the session it was made with.
    struct OwedBeat {
        platform::UUID id;
        std::string token;
        platform::Data body;
        platform::Date createdAt;
        std::int64_t attempts = 1;
        std::optional<platform::Date> notBefore;
    };

    explicit AlertWatch(Parts parts);

    // Construction and start (AlertWatch.cpp).
    void loadState();
    void setKeepAwakeActivity(bool on);
    void startHeartbeat();
    void observe(platform::NoticeCenter& center, const std::string& name, std::function<void(AlertWatch&)> handler);
    bool keepsWatched(const platform::UUID& id, const Watched& record, platform::Date now) const;
    bool signedIn() const;
    std::optional<std::string> token() const;
    bool toldOn() const;
    bool mayCheckIn() const;
    void chooseResetAtStart(bool on);

    // The first photo (AlertWatchFirstPhoto.cpp).
    /// The first photo shrunk to fit and written as "watch-<UUID>.jpg" into `folder` (made again when the
    /// first write fails); the file's name, or none. Runs off the main actor.
    static std::optional<std::string> writeFirstPhoto(const platform::Data& jpeg, const std::filesystem::path& folder,
                                                      int side, std::size_t maxBytes);
    void firstPhotoWritten(const platform::UUID& eventID, const std::optional<std::string>& name,
                           std::optional<std::uint64_t> sinceUptimeNs);

    // Requests (AlertWatchRequests.cpp).
    /// What a beat is to tell.
    struct BeatAsked {
        bool on = false;
        bool sleeping = false;
        bool includeReset = false;
        std::optional<std::string> reason;
    };
    void queueBeat(bool on, bool sleeping, bool force, bool includeReset, const std::optional<std::string>& reason);
    /// The beat telling `asked`, its number taken and the stored marks of what was told set.
    AlertWatchOp beatOp(const BeatAsked& asked, platform::Date now);
    /// The newest beat waits out the spacing and may tell an on or asleep beat asked for meanwhile instead.
    bool foldableBeat(platform::Date now) const;
    /// Builds the beat that folded into the newest one in that one's place (its wait over, or a hurry).
    void tellFoldedBeat();
    /// When the spacing after the last beat sent ends; none when a beat may go at `now`.
    std::optional<platform::Date> beatPaceEnd(platform::Date now) const;
    AlertWatchOutbox::Added queueOp(AlertWatchOp op);
    void queueEventOp(const platform::UUID& eventID, AlertWatchRoute route);
    /// The next sequence number, stored before it is returned.
    std::int64_t nextSeq();
    void saveWatched();
    void saveOutbox();
    std::optional<AlertWatchReset> storedReset() const;
    void storeReset(const std::optional<AlertWatchReset>& reset);
    void checkFreshContainer();
    std::optional<platform::Json> storedShutDownMark() const;
    WatchDevice device() const;
    void keepUnreadableAside(const std::string& key);

    // Transport (AlertWatchTransport.cpp).
    /// The immediate and the background session (the same one in single-session mode), made on first use.
    std::pair<std::shared_ptr<platform::URLSession>, std::shared_ptr<platform::URLSession>> sessions();
    bool singleSession();
    std::vector<std::shared_ptr<platform::URLSession>> allSessions();
    /// The outbox pass: sends what is due, schedules the next pass.
    void outboxPass();
    void sendOnChannels(const AlertWatchOp& op, std::int64_t attempt, const std::string& token);
    Sent sendOp(const AlertWatchOp& op, std::int64_t attempt, const std::string& token, AlertWatchChannel channel);
    void logSent(const AlertWatchOp& op, std::int64_t attempt, AlertWatchChannel channel);
    void resendImmediateLater(const platform::UUID& id, std::int64_t attempt);
    bool resendImmediateNow(const platform::UUID& id, std::int64_t attempt);
    /// The state of a send key's copies; none when nothing of it is set.
    const SendState* sendState(const std::string& key) const;
    void forgetSendIfEmpty(const std::string& key);
    /// Ends the noting of SendState::sentThisRun, and forgets what was noted.
    void stopNotingSentThisRun();
    void scheduleWake();
    void cancelOpTasks(const std::vector<platform::UUID>& ids);
    void removeOpFile(const AlertWatchOp& op);
    void deleteOpFile(const std::string& name);
    void pruneWatched(platform::Date now);
    void handOverNow();
    std::optional<std::filesystem::path> outboxFileURL(const std::string& name) const;
    std::string channelName(AlertWatchChannel channel);

    // Answers (AlertWatchAnswers.cpp).
    /// Called with every answer of a check-in upload (and of an attempt that started no copy).
    void handleAnswer(const platform::UUID& id, std::int64_t attempt, int status,
                      std::optional<AlertWatchChannel> channel, bool offline, bool cancelled);
    /// What the send record of an attempt kept for its answer: a copy cancelled on the other channel, and
    /// when the copy on this channel went.
    struct SentRecord {
        std::optional<CancelledCopy> otherCopy;
        std::optional<double> sentAt;
    };
    SentRecord takeSentRecord(const std::string& key, std::optional<AlertWatchChannel> channel);
    void logAnswer(const std::optional<AlertWatchOp>& op, bool forgotten, int status,
                   std::optional<AlertWatchChannel> channel, std::optional<double> sentAt,
                   const std::optional<CancelledCopy>& otherCopy, bool cancelled);
    /// Tells a sleep hold that holds the check-in of the answer; true when the answer waits for the other
    /// copy instead (the hold stays).
    bool answerSleepHold(const platform::UUID& id, const std::string& key, int status, bool retryable,
                         std::optional<AlertWatchChannel> channel, bool offline, bool single);
    /// Counts the answered copy off its send record; true when the other copy is still out, so that this
    /// answer ends here.
    bool otherCopyStillOut(const platform::UUID& id, std::int64_t attempt, const std::string& key, int status,
                           bool retryable, std::optional<AlertWatchChannel> channel, bool waitForOther,
                           const std::optional<AlertWatchOp>& op);
    /// What an answer the outbox took does to its files, the watched unlocks and the pending reset.
    void settleAnswered(const AlertWatchOp& done, AlertWatchResult result);
    bool keepsOtherCopy(const platform::UUID& id, const std::optional<AlertWatchOp>& op) const;

    // Sleep, wake and quitting (AlertWatchSleep.cpp); the notices and the system power reach these.
    void holdSleep(platform::SystemPower::Allow allow, SleepKind kind = SleepKind::sleep);
    void willSleep(SleepKind kind);
    void didWake();
    void declareAwake();
    void willTerminate();
    void handOverForSleep();
    std::set<platform::UUID> sleepHoldOps() const;
    void recheckSleepHolds();
    void sleepHoldAnswered(const platform::UUID& id, int status);
    void letSleepGo(SleepHold& hold, const std::string& reason);

    // Account (AlertWatchAccount.cpp).
    void sendsWhenSilencedChanged(bool old);
    std::optional<platform::UUID> sendSignedOutBeat(const std::string& token);
    /// Makes the list of owed beats, empty until the kept ones are read.
    void loadOwedBeats();
    /// The kept beats, as the read answered on the main actor.
    void owedBeatsRead(std::optional<platform::Data> bytes);
    void saveOwedBeats();
    /// Writes the list's bytes (none: removes the item) after the writes before them.
    void writeOwedBeats(std::optional<platform::Data> bytes);
    /// Sends again the signed-out beats owed from an earlier session or an earlier run.
    void sendOwedBeats();
    /// The answer of a signed-out beat; false when it is of an attempt that is no longer the last.
    bool owedBeatAnswered(const platform::UUID& id, std::int64_t attempt, int status);
    void forgetCheckInState();
    void stopHeartbeat();

    // Recovery and clean-up (AlertWatchRecovery.cpp).
    void moveOutboxOnce();
    void sweepOutboxFolder();
    void clearTemporaryFolder(const std::vector<WatchTaskInfo>& tasks);
    std::set<std::string> filesKeptForTasks(const std::vector<WatchTaskInfo>& tasks) const;
    void recoverTasks(const platform::URLTaskList& tasks);
    bool legacyDiffers() const;
    void deleteFiles(const std::vector<AlertWatchOp>& ops);

    Parts c_;
    std::filesystem::path folder_;
    std::optional<std::filesystem::path> legacyFolder_;

    bool isOn_ = false;
    bool isAsleep_ = false;
    bool isUpdating_ = false;
    bool backstopApplied_ = false;
    bool started_ = false;
    bool powerOffSeen_ = false;
    bool resetting_ = false;
    bool activity_ = false;
    AlertWatchOutbox outbox_;
    std::map<platform::UUID, Watched> watched_;
    std::optional<LastQueued> lastQueued_;
    /// When a plain beat was last sent (wall clock), for the spacing.
    std::optional<platform::Date> lastBeatSent_;
    /// The waiting beat later on and asleep beats may fold into, and the last one folded into it.
    std::optional<platform::UUID> foldInto_;
    std::optional<BeatAsked> foldedBeat_;
    platform::Task<void> heartbeatTask_;
    platform::Task<void> wakeTask_;
    platform::Task<void> shutDownTask_;
    platform::Task<void> launchCheck_;
    std::vector<platform::ObserverToken> observers_;
    std::unique_ptr<platform::SystemPower> systemPower_;
    std::vector<std::shared_ptr<SleepHold>> sleepHolds_;
    std::set<platform::UUID> forgetCheckIns_;
    SignedOutKeeping signedOutKeeping_;
    std::optional<std::vector<OwedBeat>> owed_;
    // The kept beats are being read: the list is saved, and the owed ones sent, once they are in.
    bool owedReading_ = false;
    bool owedUnsaved_ = false;
    bool owedSendAsked_ = false;
    // A write of the kept beats is under way; the bytes of the one to follow it (none inside: a removal).
    bool owedWriting_ = false;
    std::optional<std::optional<platform::Data>> owedNextWrite_;
    /// By send key (AlertWatchOp::sendKeyOf).
    std::map<std::string, SendState> sends_;
    /// Until the uploads that outlived the last run are matched with the outbox, each attempt sent is noted,
    /// so that the match does not take it for lost; false once matched, or when there is nothing to match.
    bool sentThisRunNoted_ = true;
    /// The outbox could not take a check-in body: said once, until one is written again.
    bool bodyNotWrittenSaid_ = false;
    std::shared_ptr<platform::URLSession> immediate_;
    std::shared_ptr<platform::URLSession> background_;
    std::vector<platform::AnyCancellable> subscriptions_;
};

/// A store without a check-in service: every call does nothing.
class NoAlertWatch final : public AlertWatching {
public:
    void setOn(bool) override {}
    void watchUnlock(const WatchedUnlock&) override {}
    void sendPhoto(const platform::UUID&, const platform::Data&, std::optional<std::uint64_t>) override {}
    void extend(const platform::UUID&) override {}
    void cancel(const platform::UUID&) override {}
    void release(const platform::UUID&) override {}
    platform::Async<void> hurry(double) override { co_return; }
    void updating() override {}
    void updateOver() override {}
};

}  // namespace vestagon
