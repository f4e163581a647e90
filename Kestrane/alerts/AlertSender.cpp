#include "Kestrane/alerts/AlertSender.h"

#include <sys/stat.h>

#include <system_error>

#include "Kestrane/account/AlertFields.h"
#include "Kestrane/account/WatchLog.h"
#include "Kestrane/alerts/AlertBody.h"
#include "Kestrane/alerts/OutboxFiles.h"
#include "platform/foundation/FileWrites.h"
#include "platform/foundation/Files.h"
#include "platform/net/LiveURLSession.h"
#include "platform/runtime/Task.h"

namespace vestagon {

namespace fs = std::filesystem;
using platform::Public;
using platform::UUID;

namespace {

constexpr double kStaleAfter = 86'400;

// The content modification date; the distant past when it cannot be read.
platform::Date modificationDate(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return platform::Date::distantPast();
    return platform::Date::fromSince1970(static_cast<double>(info.st_mtim.tv_sec) +
                                         static_cast<double>(info.st_mtim.tv_nsec) / 1e9);
}

bool itemExists(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    return a.lexically_normal().native() == b.lexically_normal().native() ||
           (a.lexically_normal() / "").native() == (b.lexically_normal() / "").native();
}

void removeQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
}

}  // namespace

fs::path alertOutboxFolder() { return platform::applicationSupportFolder() / "outbox-alerts"; }

AlertSender::AlertSender(Parts parts)
    : wantsAlerts(this, false), c_(std::move(parts)), folder_(c_.folder ? *c_.folder : alertOutboxFolder()) {
    if (!c_.defaults) c_.defaults = platform::Defaults::standardShared();
    if (!c_.deviceName) c_.deviceName = [] { return std::string("Mac"); };
    if (!c_.timeZone) c_.timeZone = [] { return std::string("UTC"); };
    // The store installs its own check; until then no stored body is sent again.
    stillQueued = [](const UUID&) { return false; };
    wantsAlerts.set(c_.defaults->boolForKey("alerts.on"));
}

AlertSender::~AlertSender() = default;

std::shared_ptr<AlertSender> AlertSender::make(Parts parts) {
    std::shared_ptr<AlertSender> sender(new AlertSender(std::move(parts)));
    // The session re-attaches to uploads of earlier runs, whose completions then start to arrive.
    if (sender->canSendAlerts()) sender->session();
    prepareFolder(sender->folder_);
    std::weak_ptr<AlertSender> weak = sender;
    sender->cleanup_ = platform::spawn([weak]() -> platform::Async<void> { co_await launchCleanup(weak); });
    return sender;
}

constinit platform::SharedInstance<AlertSender> AlertSender::instance;

void AlertSender::setWantsAlerts(bool on) {
    wantsAlerts.set(on);
    c_.defaults->setBool("alerts.on", on);
}

std::optional<std::string> AlertSender::cleanField(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return cleanAlertField(*text);
}

bool AlertSender::canSendAlerts() const {
    return wantsAlerts.get() && c_.account && c_.account->canUseService() && c_.serviceURL;
}

bool AlertSender::alertsWillSend() const {
    return wantsAlerts.get() && c_.account && (c_.account->canUseService() || c_.account->sessionUnreadable());
}

std::shared_ptr<platform::URLSession> AlertSender::session() {
    if (session_) return session_;
    std::weak_ptr<platform::URLSessionDelegate> delegate = weak_from_this();
    if (c_.makeSession) {
        session_ = c_.makeSession(delegate);
    } else {
        auto config = platform::URLSessionConfiguration::background("vestagon.alerts");
        session_ = platform::LiveURLSession::make(config, delegate);
    }
    return session_;
}

AlertSender::Body AlertSender::makeBody(const AlertFacts& facts, const AlertDevice& device, const fs::path& folder) {
    Body body{facts.eventID, folder / newAlertBodyName(), makeAlertBoundary(), {}};
    std::vector<platform::Data> photos;
    for (std::size_t i = 0; i < facts.photos.size() && i < kAlertPhotoLimit; ++i)
        photos.push_back(scaleForAlert(facts.photos[i]));
    body.bytes = makeAlertBody(body.boundary, alertFields(facts, device), photos);
    return body;
}

void AlertSender::startBody(Body body, const std::string& token) {
    std::optional<platform::Data> inMemory;
    if (body.written) {
        bodyNotWrittenSaid_ = false;
    } else {
        // A read-only or full data folder must not keep the alert from the service: it goes from memory,
        // under the name its file would have had.
        if (!std::exchange(bodyNotWrittenSaid_, true))
            watchLog().error("alert upload: the body not written to the outbox; alerts go from memory meanwhile");
        inMemory = std::move(body.bytes);
    }
    startUpload(body.eventID, body.file, token, body.boundary, std::move(inMemory));
}

bool AlertSender::send(const AlertFacts& facts) {
    if (!canSendAlerts()) return false;
    auto token = c_.account->token();
    if (!token) return false;
    if (facts.photos.empty() && !facts.reason) return false;

    Body body = makeBody(facts, AlertDevice{c_.timeZone(), c_.deviceName()}, folder_);
    prepareFolder(folder_);
    body.written = platform::writeFileAtomically(body.file, body.bytes).ok();
    startBody(std::move(body), *token);
    platform::secureWipe(*token);
    return true;
}

platform::Async<std::vector<UUID>> AlertSender::sendBatch(std::vector<AlertFacts> batch) {
    std::vector<UUID> started;
    if (!canSendAlerts()) co_return started;
    auto self = shared_from_this();
    std::erase_if(batch, [](const AlertFacts& f) { return f.photos.empty() && !f.reason; });
    // The photos scaled, the bodies made and written with one flush for the batch, off the main actor.
    auto making = platform::onWorker(
        [batch = std::move(batch), device = AlertDevice{c_.timeZone(), c_.deviceName()}, folder = folder_] {
            std::vector<Body> bodies;
            bodies.reserve(batch.size());
            for (const auto& facts : batch) bodies.push_back(makeBody(facts, device, folder));
            prepareFolder(folder);
            std::vector<platform::FileInFolder> files;
            files.reserve(bodies.size());
            for (const auto& body : bodies) files.push_back({body.file.filename().string(), body.bytes});
            auto written = platform::writeFilesAtomically(folder, files);
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                bodies[i].written = written[i].ok();
                if (bodies[i].written) bodies[i].bytes = {};
            }
            return bodies;
        });
    std::vector<Body> bodies = co_await making;
    // Read again: the switch, the account or the alert itself may have gone meanwhile.
    auto token = self->canSendAlerts() ? self->c_.account->token() : std::nullopt;
    for (auto& body : bodies) {
        if (!token || (self->stillQueued && !self->stillQueued(body.eventID))) {
            removeQuietly(body.file);
            continue;
        }
        started.push_back(body.eventID);
        self->startBody(std::move(body), *token);
    }
    if (token) platform::secureWipe(*token);
    co_return started;
}

void AlertSender::startUpload(const UUID& eventID, const fs::path& body, const std::string& token,
                              const std::string& boundary, std::optional<platform::Data> inMemory) {
    auto request = alertRequest(*c_.serviceURL, eventID, token, boundary);
    std::shared_ptr<platform::URLSessionTask> task;
    if (inMemory) {
        request.httpBody = std::move(*inMemory);
        task = session()->dataTask(std::move(request));
    } else {
        task = session()->uploadTask(std::move(request), body);
    }
    task->setTaskDescription(alertTaskDescription(eventID, body));
    started_[body.filename().string()] = eventID;
    task->resume();
}

platform::Async<std::set<UUID>> AlertSender::uploadsOnTheirWay() {
    auto self = shared_from_this();
    auto s = session();
    auto tasks = co_await s->allTasks();
    std::set<UUID> ids;
    for (const auto& task : tasks)
        if (auto info = parseAlertTaskDescription(task->taskDescription())) ids.insert(info->eventID);
    for (const auto& [name, id] : self->started_) ids.insert(id);
    co_return ids;
}

platform::Async<void> AlertSender::launchCleanup(std::weak_ptr<AlertSender> weak) {
    std::shared_ptr<platform::URLSession> s;
    if (auto self = weak.lock()) s = self->session();
    if (!s) co_return;
    auto tasks = co_await s->allTasks();
    auto self = weak.lock();
    if (!self) co_return;
    std::set<std::string> kept;
    for (const auto& task : tasks)
        if (auto info = parseAlertTaskDescription(task->taskDescription())) kept.insert(info->body.filename().string());
    self->removeStaleBodies(platform::Date::now().adding(-kStaleAfter), kept);
    if (self->canSendAlerts()) co_await self->rescueEarlierBodies(s);
}

void AlertSender::removeStaleBodies(platform::Date cutOff, const std::set<std::string>& kept) const {
    std::vector<fs::path> folders{folder_};
    if (c_.temporaryFolder) folders.push_back(*c_.temporaryFolder);
    for (const auto& folder : folders) {
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error) continue;
        for (; it != fs::directory_iterator(); it.increment(error)) {
            if (error) break;
            const std::string name = it->path().filename().string();
            if (!isAlertBodyName(name) || kept.count(name) != 0) continue;
            if (modificationDate(it->path()).secondsSince2001 < cutOff.secondsSince2001) removeQuietly(it->path());
        }
    }
}

platform::Async<void> AlertSender::rescueEarlierBodies(std::shared_ptr<platform::URLSession> s) {
    if (!c_.temporaryFolder) co_return;
    std::weak_ptr<AlertSender> weak = weak_from_this();
    auto tasks = co_await s->allTasks();
    auto self = weak.lock();
    if (!self) co_return;
    long copied = 0, notCopied = 0;
    for (const auto& task : tasks) {
        auto info = parseAlertTaskDescription(task->taskDescription());
        if (!info || !self->inTemporaryFolder(info->body) || !itemExists(info->body)) continue;
        if (placeFile(info->body, self->folder_ / info->body.filename()))
            ++copied;
        else
            ++notCopied;
    }
    if (copied + notCopied > 0)
        watchLog().notice("alert uploads: {} bodies copied out of the temporary folder, {} not", copied, notCopied);
}

bool AlertSender::inTemporaryFolder(const fs::path& body) const {
    return c_.temporaryFolder && isAlertBodyName(body.filename().string()) &&
           sameFolder(body.parent_path(), *c_.temporaryFolder);
}

bool AlertSender::isOwnBody(const fs::path& body) const {
    return body.is_absolute() && isAlertBodyName(body.filename().string()) &&
           (sameFolder(body.parent_path(), folder_) || inTemporaryFolder(body));
}

void AlertSender::urlSessionTaskDidComplete(platform::URLSession&, platform::URLSessionTask& task,
                                            const std::optional<platform::URLError>& error) {
    auto info = parseAlertTaskDescription(task.taskDescription());
    if (!info) return;
    // A stored description names the file: only a body of ours, where we keep bodies, is touched.
    const bool own = isOwnBody(info->body);
    if (own)
        removeQuietly(info->body);
    else
        watchLog().notice("alert upload: its body is not one of the alert outbox's, left alone");
    // A transfer that broke off is no delivery, whatever status line came before the break: the record and
    // the log both say the alert had no answer, and it goes again (the service knows it by its id).
    const int status = task.response() && !error ? task.response()->statusCode : 0;

    std::optional<fs::path> copy;
    if (own && inTemporaryFolder(info->body) && !sameFolder(*c_.temporaryFolder, folder_)) {
        fs::path candidate = folder_ / info->body.filename();
        if (itemExists(candidate)) copy = candidate;
    }
    std::optional<int> code;
    // Every failure is said at error level, so that a journal filter on errors finds it.
    if (error) {
        code = error->code;
        watchLog().error("alert upload: no answer, {} {}", Public(std::string(platform::URLError::domain)),
                         static_cast<long>(error->code));
    } else if (status != 200) {
        watchLog().error("alert upload: the service answered HTTP {}", status);
    }
    finishUpload(info->eventID, status, info->body, copy, code);
}

void AlertSender::finishUpload(const UUID& eventID, int status, const fs::path& body,
                               const std::optional<fs::path>& copy, std::optional<int> urlError) {
    started_.erase(body.filename().string());
    if (!copy) {
        report(eventID, status);
        return;
    }
    bool othersOnTheirWay = false;
    for (const auto& [name, id] : started_) othersOnTheirWay = othersOnTheirWay || id == eventID;
    if (status == 0 && urlError && isResendableError(*urlError) && canSendAlerts() && stillQueued &&
        stillQueued(eventID) && !othersOnTheirWay) {
        auto token = c_.account->token();
        auto boundary = token ? readBoundary(*copy) : std::nullopt;
        if (token && boundary) {
            watchLog().notice("alert upload: an earlier build's had no answer, sent again from its copy");
            startUpload(eventID, *copy, *token, *boundary);
            platform::secureWipe(*token);
            return;
        }
        if (token) platform::secureWipe(*token);
    }
    removeQuietly(*copy);
    if (status == 0)
        watchLog().error("alert upload: an earlier build's had no answer and isn't sent again, its copy removed");
    report(eventID, status);
}

void AlertSender::report(const UUID& eventID, int status) {
    if (!onResult) return;
    Result result = Result::retryLater;
    if (status == 200)
        result = Result::delivered;
    else if (status == 400 || status == 401 || status == 403 || status == 413)
        result = Result::rejected;
    onResult(eventID, result);
}

std::shared_ptr<AlertSender> makeLiveAlertSender(std::shared_ptr<VaultAccount> account, platform::URL serviceURL,
                                                 std::function<std::string()> deviceName,
                                                 std::function<std::string()> timeZone) {
    AlertSender::Parts c;
    c.account = std::move(account);
    c.serviceURL = std::move(serviceURL);
    c.deviceName = std::move(deviceName);
    c.timeZone = std::move(timeZone);
    auto sender = AlertSender::make(std::move(c));
    AlertSender::instance.set(sender);
    return sender;
}

}  // namespace vestagon
