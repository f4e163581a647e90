#include "Kestrane/extras/WatchMonitor.h"

#include <sys/stat.h>

#include "Kestrane/account/WatchLog.h"
#include "Kestrane/extras/TripwireDecoy.h"
#include "Kestrane/extras/WatchPaths.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Runtime.h"
#include "platform/system/AppActivity.h"
#include "platform/system/SessionNotices.h"

namespace vestagon {

using platform::Date;

namespace {

std::string lowered(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool existsOnDisk(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace

WatchMonitor::WatchMonitor(Parts parts) : p_(std::move(parts)) {
    if (!p_.now) p_.now = [] { return Date::now(); };
    if (!p_.allows) p_.allows = [](WatchTarget::Kind) { return true; };
    // The queue's jobs post to the loop and read statics: it ends before the runtime does, and so before exit()
    // takes the statics. The baseline under way stops at its next item.
    if (platform::hasRuntime()) ending_ = platform::runtime().whenEnding([this] { end(); });
}

WatchMonitor::~WatchMonitor() {
    workspaceTokens_.clear();
    if (p_.source) p_.source->stop();
}

std::shared_ptr<WatchMonitor> WatchMonitor::live(std::function<bool(WatchTarget::Kind)> allows,
                                                 std::optional<platform::Publisher<platform::Unit>> allowChanges) {
    platform::startApplicationActivityFeed();
    Parts parts;
    parts.list = WatchList::instance.pointer();
    parts.source = platform::makeFileEventSource();
    parts.queue = std::make_shared<platform::SerialEventQueue>("app.vestagon.watch");
    parts.workspace = &platform::workspaceNoticeCenter();
    parts.bundleID = [](const platform::Notice& notice) -> std::optional<std::string> {
        if (const auto* id = notice.get<std::string>(platform::app_notice::applicationKey)) return *id;
        return std::nullopt;
    };
    parts.frontmost = platform::frontmostApplicationID;
    if (auto own = platform::Bundle::main().identifier()) parts.ownBundleID = lowered(*own);
    parts.lastUsed = platform::lastUsedDate;
    parts.allows = std::move(allows);
    parts.allowChanges = std::move(allowChanges);
    return std::make_shared<WatchMonitor>(std::move(parts));
}

bool WatchMonitor::isIgnoredApp(const std::string& id) const {
    if (p_.ownBundleID && *p_.ownBundleID == id) return true;
    return id.starts_with("com.quorix.vestagon") || id == platform::app_notice::loginWindowID ||
           id.starts_with("com.apple.screensaver");
}

std::vector<std::array<std::string, 4>> WatchMonitor::targetSignature(const std::vector<WatchTarget>& targets) {
    std::vector<std::array<std::string, 4>> out;
    out.reserve(targets.size());
    for (const auto& t : targets)
        out.push_back(
            {t.id.uuidString(), std::string(text(t.kind)), t.bundleID.value_or(""), t.decoyFileName.value_or("")});
    return out;
}

void WatchMonitor::start() {
    if (running_) return;
    running_ = true;
    frontApp_ = std::nullopt;
    if (p_.frontmost) {
        if (auto front = p_.frontmost()) frontApp_ = lowered(*front);
    }
    lastOtherApp_ = frontApp_ && !isIgnoredApp(*frontApp_) ? frontApp_ : std::nullopt;

    std::weak_ptr<WatchMonitor> weak = weak_from_this();
    if (p_.workspace) {
        workspaceTokens_.push_back(
            p_.workspace->addObserver(platform::app_notice::didLaunchApplication, [weak](const platform::Notice& n) {
                if (auto self = weak.lock()) self->handleAppNotification(n, false);
            }));
        workspaceTokens_.push_back(
            p_.workspace->addObserver(platform::app_notice::didActivateApplication, [weak](const platform::Notice& n) {
                if (auto self = weak.lock()) self->handleAppNotification(n, true);
            }));
    }
    auto refresh = [weak](const auto&) {
        if (auto self = weak.lock()) self->refreshFileWatch();
    };
    listChanges_ = p_.list->targets.publisher()
                       .map([](const std::vector<WatchTarget>& t) { return targetSignature(t); })
                       .removeDuplicates()
                       .dropFirst()
                       .receiveOnMain()
                       .sink(refresh);
    if (p_.allowChanges) allowWatch_ = p_.allowChanges->receiveOnMain().sink(refresh);
    rebuild(nullptr);
}

void WatchMonitor::stop() {
    if (!running_) return;
    running_ = false;
    listChanges_.reset();
    allowWatch_.reset();
    workspaceTokens_.clear();
    dropFileWatch();
    lastFileHit_.clear();
    lastAppHit_ = Date::distantPast();
    frontApp_.reset();
    lastOtherApp_.reset();
}

void WatchMonitor::end() {
    stop();
    if (p_.queue) p_.queue->close();
}

void WatchMonitor::handleAppNotification(const platform::Notice& notice, bool activation) {
    if (!running_ || !p_.bundleID) return;
    auto named = p_.bundleID(notice);
    if (!named) return;
    std::string id = lowered(*named);
    if (id.empty()) return;
    if (activation) {
        bool returning = frontApp_ && isIgnoredApp(*frontApp_) && (!lastOtherApp_ || *lastOtherApp_ == id);
        frontApp_ = id;
        if (!isIgnoredApp(id)) lastOtherApp_ = id;
        if (returning) return;
    }
    auto it = apps_.find(id);
    if (it == apps_.end()) return;
    WatchTarget target = it->second;
    Date t = p_.now();
    if (t.since(lastAppHit_) < appDebounce) return;
    lastAppHit_ = t;
    if (!p_.allows(target.kind)) return;
    p_.list->markUsed(target.id, t);
    if (onTrigger) onTrigger(WatchHit{target, t});
}

void WatchMonitor::handleFileHit(const WatchTarget& target) {
    Date t = p_.now();
    if (auto it = lastFileHit_.find(target.id); it != lastFileHit_.end() && t.since(it->second) < fileDebounce) return;
    lastFileHit_[target.id] = t;
    if (!p_.allows(target.kind)) return;
    p_.list->markUsed(target.id, t);
    if (onTrigger) onTrigger(WatchHit{target, t});
}

void WatchMonitor::rebuild(std::shared_ptr<OpenDetector> previous) {
    ++generation_;
    apps_.clear();
    std::vector<OpenDetector::Watched> entries;
    auto& bookmarks = *p_.list->bookmarks;
    // A copy: renewing a stale bookmark replaces the list while this goes through it.
    const auto targets = p_.list->targets.get();
    for (const auto& target : targets) {
        if (!p_.allows(target.kind)) continue;
        if (target.kind == WatchTarget::Kind::app) {
            if (target.bundleID) apps_[lowered(*target.bundleID)] = target;
            continue;
        }
        if (!target.bookmark) continue;
        auto resolved = bookmarks.resolve(*target.bookmark);
        if (!resolved) continue;
        if (bookmarks.startAccessing(resolved->path)) accessing_.push_back(resolved->path);
        if (resolved->stale) {
            bool readOnly = target.kind != WatchTarget::Kind::tripwire;
            if (auto fresh = bookmarks.bookmark(resolved->path, readOnly)) p_.list->refreshBookmark(target.id, fresh);
        }
        std::string path = canonicalPath(resolved->path);
        if (target.kind == WatchTarget::Kind::file || target.kind == WatchTarget::Kind::folder) {
            auto mode = target.kind == WatchTarget::Kind::file ? OpenDetector::Watched::Mode::file
                                                               : OpenDetector::Watched::Mode::folder;
            entries.push_back({target, path, mode, {}, {}});
            continue;
        }
        if (!target.decoyFileName) continue;
        if (!isDecoyFileName(*target.decoyFileName)) {
            watchLog().error("watch: a tripwire's stored decoy name is not one this program writes; it is not watched");
            continue;
        }
        std::string decoyPath = joined(path, *target.decoyFileName);
        if (!existsOnDisk(decoyPath) && !writeDecoy(path, *target.decoyFileName))
            watchLog().error("tripwire: a missing decoy could not be put back");
        entries.push_back({target, decoyPath, OpenDetector::Watched::Mode::decoy, path, *target.decoyFileName});
    }
    if (entries.empty()) return;

    auto detector = std::make_shared<OpenDetector>(std::move(entries), p_.lastUsed, p_.now, p_.listFolder);
    detector_ = detector;
    p_.queue->async([detector, previous = std::move(previous)] { detector->prime(previous.get()); });
    auto paths = detector->streamPaths();
    std::weak_ptr<WatchMonitor> weak = weak_from_this();
    std::uint64_t mine = generation_;
    auto batch = [detector, weak, mine](const std::vector<platform::FileEvent>& events) {
        auto result = detector->process(events);
        if (result.opened.empty() && result.gone.empty() && !result.needsRebuild) return;
        platform::runtime().loop().post([weak, mine, result = std::move(result)] {
            if (auto self = weak.lock()) self->handleBatch(result, mine);
        });
    };
    bool started = p_.source->start(paths, *p_.queue, batch);
    if (!started) watchLog().error("Vestagon: the file watch couldn't start");
}

void WatchMonitor::dropFileWatch() {
    ++generation_;
    // Its baseline, should it still run, is of no use now; the next watch carries what it has.
    if (detector_) detector_->abandon();
    detector_.reset();
    p_.source->stop();
    for (const auto& path : accessing_) p_.list->bookmarks->stopAccessing(path);
    accessing_.clear();
    apps_.clear();
}

void WatchMonitor::refreshFileWatch() {
    if (!running_) return;
    p_.source->flush();
    auto old = detector_;
    dropFileWatch();
    rebuild(std::move(old));
}

void WatchMonitor::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    std::weak_ptr<WatchMonitor> weak = weak_from_this();
    auto& loop = platform::runtime().loop();
    loop.schedule(platform::ClockKind::uptime, platform::clockSeconds(platform::ClockKind::uptime) + rebuildDelay,
                  [weak] {
                      auto self = weak.lock();
                      if (!self) return;
                      self->rebuildPending_ = false;
                      self->refreshFileWatch();
                  });
}

void WatchMonitor::handleBatch(const OpenDetector::Result& result, std::uint64_t generation) {
    if (!running_) return;
    // Looked up afresh each time: a hit marks its target used, which replaces the list.
    auto listed = [this](const platform::UUID& id) {
        const auto& targets = p_.list->targets.get();
        return std::any_of(targets.begin(), targets.end(), [&](const WatchTarget& t) { return t.id == id; });
    };
    if (generation != generation_) {
        for (const auto& target : result.opened)
            if (listed(target.id)) handleFileHit(target);
        return;
    }
    for (const auto& gone : result.gone) {
        if (!listed(gone.target.id)) continue;
        if (!existsOnDisk(joined(gone.folder, gone.fileName)) && !writeDecoy(gone.folder, gone.fileName))
            watchLog().error("tripwire: a removed decoy could not be put back");
    }
    for (const auto& target : result.opened) handleFileHit(target);
    if (result.needsRebuild) scheduleRebuild();
}

}  // namespace vestagon
