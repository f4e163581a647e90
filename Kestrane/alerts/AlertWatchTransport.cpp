// The check-in watch's transport: the two sessions, the outbox pass, one attempt on one or two channels,
// the extra immediate copies, and pushing the outbox out before the program quits.
#include "Kestrane/alerts/AlertWatch.h"

#include <algorithm>

#include "Kestrane/account/WatchLog.h"
#include "platform/foundation/Files.h"
#include "platform/net/LiveURLSession.h"
#include "platform/runtime/After.h"

namespace vestagon {

namespace fs = std::filesystem;
using platform::Date;
using platform::Public;
using platform::UUID;

namespace {

double uptimeSeconds() { return platform::clockSeconds(platform::ClockKind::uptime); }

}  // namespace

std::pair<std::shared_ptr<platform::URLSession>, std::shared_ptr<platform::URLSession>> AlertWatch::sessions() {
    if (immediate_) return {immediate_, background_};
    std::weak_ptr<platform::URLSessionDelegate> delegate = weak_from_this();
    if (c_.makeSession) {
        immediate_ = c_.makeSession(AlertWatchChannel::immediate, delegate);
        background_ = c_.makeSession(AlertWatchChannel::background, delegate);
        immediate_->setSessionDescription("immediate");
        if (background_ != immediate_) background_->setSessionDescription("background");
    } else if (!c_.sessionIdentifier) {
        auto config = platform::URLSessionConfiguration::ephemeral();
        config.timeoutIntervalForRequest = 30;
        config.timeoutIntervalForResource = 900;
        config.protocolClasses = c_.protocolClasses;
        immediate_ = background_ = platform::LiveURLSession::make(config, delegate);
        immediate_->setSessionDescription("immediate");
    } else {
        auto backgroundConfig = platform::URLSessionConfiguration::background(*c_.sessionIdentifier);
        backgroundConfig.timeoutIntervalForRequest = 30;
        backgroundConfig.timeoutIntervalForResource = 900;
        background_ = platform::LiveURLSession::make(backgroundConfig, delegate);
        background_->setSessionDescription("background");
        auto immediateConfig = platform::URLSessionConfiguration::ephemeral();
        immediateConfig.timeoutIntervalForRequest = 10;
        immediateConfig.timeoutIntervalForResource = 20;
        immediateConfig.protocolClasses = c_.protocolClasses;
        immediate_ = platform::LiveURLSession::make(immediateConfig, delegate);
        immediate_->setSessionDescription("immediate");
    }
    return {immediate_, background_};
}

bool AlertWatch::singleSession() {
    auto [immediate, background] = sessions();
    return immediate == background;
}

std::vector<std::shared_ptr<platform::URLSession>> AlertWatch::allSessions() {
    auto [immediate, background] = sessions();
    if (immediate == background) return {immediate};
    return {immediate, background};
}

void AlertWatch::outboxPass() {
    if (c_.inert) return;
    sendOwedBeats();
    auto bearer = token();
    if (signedIn() && bearer) {
        const Date now = c_.now();
        // The beat the last ones folded into tells the newest of them once its wait is over.
        const AlertWatchOp* folded = foldedBeat_ && foldInto_ ? outbox_.find(*foldInto_) : nullptr;
        if (folded && folded->isDue(now)) tellFoldedBeat();
        auto stale = outbox_.dropStaleOps(now);
        auto ended = outbox_.abandonedToCancel(now, false);
        auto due = outbox_.due(now);
        deleteFiles(stale);
        cancelOpTasks(ended);
        for (const auto& op : due) {
            auto attempt = outbox_.markSent(op.id, now);
            sendOnChannels(op, attempt, *bearer);
        }
        pruneWatched(now);
        // A pass that changed nothing (a storm's, or a wake-up's with nothing due) leaves the stored outbox be.
        if (!stale.empty() || !ended.empty() || !due.empty()) saveOutbox();
        scheduleWake();
        return;
    }
    if (c_.account.sessionUnreadable()) return;
    if (outbox_.ops.empty() && watched_.empty() && !toldOn()) return;
    if (bearer)
        if (auto id = sendSignedOutBeat(*bearer)) forgetCheckIns_.insert(*id);
    forgetCheckInState();
}

void AlertWatch::sendOnChannels(const AlertWatchOp& op, std::int64_t attempt, const std::string& bearer) {
    auto plan = channelsFor(op, attempt);
    if (singleSession() && plan.size() > 1) plan.resize(1);
    const std::string key = AlertWatchOp::sendKeyOf(op.id, attempt);
    if (sentThisRunNoted_) sends_[key].sentThisRun = true;
    if (op.isPlainBeat()) lastBeatSent_ = c_.now();
    int started = 0;
    int status = 0;
    for (auto channel : plan) {
        Sent sent = sendOp(op, attempt, bearer, channel);
        if (sent.started) {
            ++started;
            logSent(op, attempt, channel);
        } else {
            status = sent.status;
        }
    }
    if (started >= 2) {
        sends_[key].copiesOut = started;
    } else if (started == 1) {
        if (plan == std::vector{AlertWatchChannel::background} && op.isPlainBeat() && !singleSession()) {
            sends_[key].copiesOut = 1;
            resendImmediateLater(op.id, attempt);
        }
    } else {
        auto answer = [id = op.id, attempt, status](AlertWatch& w) {
            w.handleAnswer(id, attempt, status, std::nullopt, false, false);
        };
        platform::spawnWeakly(shared_from_this(), answer);
    }
}

AlertWatch::Sent AlertWatch::sendOp(const AlertWatchOp& op, std::int64_t attempt, const std::string& bearer,
                                    AlertWatchChannel channel) {
    std::optional<fs::path> uploadFile;
    std::optional<fs::path> cleanup;
    std::optional<platform::URL> url;
    std::string contentType = "application/json";
    bool fromMemory = false;
    if (op.route == AlertWatchRoute::pendingPhoto) {
        if (!op.file || !op.eventID) return {400, false};
        uploadFile = outboxFileURL(*op.file);
        if (!uploadFile || !c_.serviceURL) return {400, false};
        url = c_.serviceURL->appendingPathComponent("api/watch/pending-photo")
                  .withQueryItems({{"eventId", op.eventID->lowercased()}});
        contentType = "application/octet-stream";
    } else {
        if (!op.body || !c_.serviceURL) return {0, false};
        if (channel == AlertWatchChannel::background) {
            fs::path file = folder_ / ("watch-" + op.id.uuidString() + "-" + std::to_string(attempt) + ".json");
            auto written = platform::writeFileAtomically(file, *op.body);
            if (!written) {
                prepareFolder(folder_);
                written = platform::writeFileAtomically(file, *op.body);
            }
            if (written) {
                uploadFile = cleanup = file;
                bodyNotWrittenSaid_ = false;
            } else {
                // A read-only or full data folder must not silence the check-in: it goes from memory, on
                // the session that sends without a file; the body file is tried again at the next send.
                if (!std::exchange(bodyNotWrittenSaid_, true))
                    watchLog().error("outbox: a check-in body not written; check-ins go from memory meanwhile");
                fromMemory = true;
            }
        }
        url = c_.serviceURL->appendingPathComponent("api/watch/" + std::string(rawValue(op.route)));
    }
    platform::URLRequest request(*url);
    request.httpMethod = "POST";
    request.timeoutInterval = 60;
    // A check-in is a few hundred bytes, a pending photo a scaled JPEG: minutes each, however the answer trickles.
    request.wholeTimeoutInterval = op.route == AlertWatchRoute::pendingPhoto ? 300 : 120;
    request.setValue(contentType, "Content-Type");
    request.setValue("Bearer " + bearer, "Authorization");
    auto [immediate, background] = sessions();
    auto& session = channel == AlertWatchChannel::immediate || fromMemory ? immediate : background;
    std::shared_ptr<platform::URLSessionTask> task;
    if (!uploadFile) {
        request.httpBody = *op.body;
        request.timeoutInterval = 10;
        task = session->dataTask(std::move(request));
    } else {
        task = session->uploadTask(std::move(request), *uploadFile);
    }
    task->setTaskDescription(watchTaskDescription(op.id, attempt, cleanup));
    task->resume();
    return {0, true};
}

std::string AlertWatch::channelName(AlertWatchChannel channel) {
    auto [immediate, background] = sessions();
    const auto& session = channel == AlertWatchChannel::immediate ? immediate : background;
    if (session && session->sessionDescription()) return *session->sessionDescription();
    return std::string(rawValue(channel));
}

void AlertWatch::logSent(const AlertWatchOp& op, std::int64_t attempt, AlertWatchChannel channel) {
    const std::string name = channelName(channel);
    const std::string key = AlertWatchOp::sendKeyOf(op.id, attempt);
    SendState& send = sends_[key];
    send.sentAt[name] = uptimeSeconds();
    if (channel == AlertWatchChannel::immediate || singleSession()) send.ordinaryOut = true;
    auto label = describeOp(op);
    watchLog().notice("sent: {} seq {} on {}, attempt {}", Public(label.name), label.seq, Public(name), attempt);
    if (onSend) onSend(op, attempt, channel);
}

void AlertWatch::resendImmediateLater(const UUID& id, std::int64_t attempt) {
    const std::string key = AlertWatchOp::sendKeyOf(id, attempt);
    int n = ++sends_[key].immediateResends;
    double delay = retryDelay(n);
    auto resend = [id, attempt](AlertWatch& w) { w.resendImmediateNow(id, attempt); };
    platform::after(delay, platform::weakly(shared_from_this(), resend));
}

bool AlertWatch::resendImmediateNow(const UUID& id, std::int64_t attempt) {
    const std::string key = AlertWatchOp::sendKeyOf(id, attempt);
    if (const SendState* send = sendState(key); !send || send->copiesOut == 0) return false;
    const AlertWatchOp* op = outbox_.find(id);
    if (!op || op->attempts != attempt || op->isWaiting() || op->abandoned) return false;
    if (c_.now().since(op->createdAt) >= 900) return false;
    auto bearer = token();
    if (!signedIn() || !bearer) return false;
    AlertWatchOp copy = *op;
    if (!sendOp(copy, attempt, *bearer, AlertWatchChannel::immediate).started) return false;
    ++sends_[key].copiesOut;
    logSent(copy, attempt, AlertWatchChannel::immediate);
    return true;
}

const AlertWatch::SendState* AlertWatch::sendState(const std::string& key) const {
    auto it = sends_.find(key);
    return it == sends_.end() ? nullptr : &it->second;
}

void AlertWatch::forgetSendIfEmpty(const std::string& key) {
    if (auto it = sends_.find(key); it != sends_.end() && it->second == SendState{}) sends_.erase(it);
}

void AlertWatch::stopNotingSentThisRun() {
    sentThisRunNoted_ = false;
    for (auto it = sends_.begin(); it != sends_.end();) {
        it->second.sentThisRun = false;
        it = it->second == SendState{} ? sends_.erase(it) : std::next(it);
    }
}

void AlertWatch::scheduleWake() {
    wakeTask_.cancel();
    wakeTask_ = {};
    auto next = outbox_.nextWakeDate(c_.now());
    if (!next) return;
    double delay = std::max(next->since(c_.now()), 0.05);
    wakeTask_ = platform::after(delay, platform::weakly(shared_from_this(), &AlertWatch::outboxPass));
}

void AlertWatch::cancelOpTasks(const std::vector<UUID>& ids) {
    if (ids.empty()) return;
    std::set<UUID> doomed(ids.begin(), ids.end());
    for (const auto& session : allSessions())
        session->getAllTasks([doomed](const platform::URLTaskList& tasks) {
            for (const auto& task : tasks) {
                auto info = parseTaskDescription(task->taskDescription());
                if (info && doomed.count(info->id)) task->cancel();
            }
        });
}

void AlertWatch::deleteOpFile(const std::string& name) {
    // Only a name of the outbox's own form, inside the folders the watch owns.
    if (!isOutboxFileName(name) || !isPlainFileName(name)) {
        watchLog().error("outbox: a file name that is not the outbox's was left alone");
        return;
    }
    std::error_code error;
    fs::remove(folder_ / name, error);
    if (legacyDiffers()) fs::remove(*legacyFolder_ / name, error);
}

void AlertWatch::removeOpFile(const AlertWatchOp& op) {
    if (op.file) deleteOpFile(*op.file);
}

void AlertWatch::deleteFiles(const std::vector<AlertWatchOp>& ops) {
    for (const auto& op : ops) removeOpFile(op);
}

bool AlertWatch::legacyDiffers() const {
    if (!legacyFolder_) return false;
    return fs::weakly_canonical(*legacyFolder_).lexically_normal() != fs::weakly_canonical(folder_).lexically_normal();
}

std::optional<fs::path> AlertWatch::outboxFileURL(const std::string& name) const {
    if (!isOutboxFileName(name) || !isPlainFileName(name)) return std::nullopt;
    std::error_code error;
    if (fs::exists(folder_ / name, error)) return folder_ / name;
    if (legacyFolder_ && fs::exists(*legacyFolder_ / name, error)) return *legacyFolder_ / name;
    return std::nullopt;
}

void AlertWatch::pruneWatched(Date now) {
    const auto before = watched_.size();
    std::erase_if(watched_, [&](const auto& entry) { return !keepsWatched(entry.first, entry.second, now); });
    if (watched_.size() != before) saveWatched();
}

void AlertWatch::handOverNow() {
    auto bearer = token();
    if (c_.inert || !signedIn() || !bearer) return;
    tellFoldedBeat();
    const Date now = c_.now();
    if (const AlertWatchOp* beat = outbox_.latestBeat();
        beat && !beat->isWaiting() && !singleSession() &&
        channelsFor(*beat, beat->attempts) == std::vector{AlertWatchChannel::immediate}) {
        AlertWatchOp copy = *beat;
        if (sendOp(copy, copy.attempts, *bearer, AlertWatchChannel::background).started) {
            auto& count = sends_[copy.sendKey()].copiesOut;
            count = count == 0 ? 2 : count + 1;
            logSent(copy, copy.attempts, AlertWatchChannel::background);
        }
    }
    for (const auto& op : outbox_.hurryList()) {
        auto attempt = outbox_.markSent(op.id, now);
        sendOnChannels(op, attempt, *bearer);
    }
    saveOutbox();
}

platform::Async<void> AlertWatch::hurry(double seconds) {
    if (c_.inert) co_return;
    auto self = shared_from_this();
    const double deadline = uptimeSeconds() + seconds;
    auto unlockWaiting = [&] {
        return std::any_of(outbox_.ops.begin(), outbox_.ops.end(),
                           [](const AlertWatchOp& op) { return op.eventID && op.isWaiting() && !op.abandoned; });
    };
    while (unlockWaiting() && uptimeSeconds() < deadline) {
        auto slept = co_await platform::sleepFor(0.05);
        if (slept == platform::SleepResult::cancelled) break;
    }
    handOverNow();
    auto waiting = waitForOutbox(deadline - uptimeSeconds());
    co_await waiting;
}

platform::Async<void> AlertWatch::waitForOutbox(double seconds) {
    if (c_.inert) co_return;
    auto self = shared_from_this();
    const double deadline = uptimeSeconds() + seconds;
    while (true) {
        const AlertWatchOp* beat = outbox_.latestBeat();
        if (!beat || beat->isWaiting() || uptimeSeconds() >= deadline) co_return;
        auto slept = co_await platform::sleepFor(0.05);
        if (slept == platform::SleepResult::cancelled) co_return;
    }
}

void AlertWatch::urlSessionTaskDidComplete(platform::URLSession& session, platform::URLSessionTask& task,
                                           const std::optional<platform::URLError>& error) {
    auto info = parseTaskDescription(task.taskDescription());
    if (!info) return;
    if (info->cleanup) {
        // A body file is deleted when its upload ends, but only one of the outbox's own in its folders.
        fs::path file(*info->cleanup);
        const std::string name = file.filename().string();
        const fs::path parent = fs::weakly_canonical(file.parent_path());
        const bool ours = parent == fs::weakly_canonical(folder_) ||
                          (legacyFolder_ && parent == fs::weakly_canonical(*legacyFolder_));
        std::error_code ignored;
        if (ours && isOutboxFileName(name))
            fs::remove(file, ignored);
        else
            watchLog().error("outbox: an upload named a file outside the outbox; left alone");
    }
    const int status = task.result().statusCode();
    std::optional<AlertWatchChannel> channel;
    if (session.sessionDescription()) channel = alertWatchChannel(*session.sessionDescription());
    const bool offline = error && (error->code == platform::URLError::notConnectedToInternet ||
                                   error->code == platform::URLError::dataNotAllowed);
    const bool cancelled = error && error->code == platform::URLError::cancelled;
    auto answer = [id = info->id, attempt = info->attempt, status, channel, offline, cancelled](AlertWatch& w) {
        w.handleAnswer(id, attempt, status, channel, offline, cancelled);
    };
    platform::spawnWeakly(shared_from_this(), answer);
}

}  // namespace vestagon
