// The check-in watch after a relaunch: the outbox brought in line with the uploads that outlived the last
// run, and the clean-ups of files that no op and no upload still needs.
#include "Kestrane/alerts/AlertWatch.h"

#include <chrono>

#include "Kestrane/account/WatchLog.h"

namespace vestagon {

namespace fs = std::filesystem;

void AlertWatch::moveOutboxOnce() {
    if (!legacyDiffers() || c_.defaults->objectForKey("watch.outboxMoved")) return;
    std::set<std::string> kept;
    for (const auto& op : outbox_.ops)
        if (op.file) kept.insert(*op.file);
    std::int64_t copied = 0;
    std::int64_t failed = 0;
    for (const auto& name : outboxFileNames(*legacyFolder_)) {
        if (!name.ends_with(".jpg") || !kept.count(name)) continue;
        (placeFile(*legacyFolder_ / name, folder_ / name) ? copied : failed)++;
    }
    if (failed > 0) {
        watchLog().error("outbox: {} photos not copied from the temporary folder, tried again next launch", failed);
        return;
    }
    c_.defaults->setBool("watch.outboxMoved", false);
    watchLog().notice("outbox: moved to Application Support, {} photos copied", copied);
}

std::set<std::string> AlertWatch::filesKeptForTasks(const std::vector<WatchTaskInfo>& tasks) const {
    std::set<std::string> names;
    if (!legacyFolder_) return names;
    const fs::path legacy = fs::weakly_canonical(*legacyFolder_);
    for (const auto& task : tasks) {
        if (task.cleanup) {
            fs::path file(*task.cleanup);
            if (fs::weakly_canonical(file.parent_path()) == legacy) names.insert(file.filename().string());
        }
        if (const AlertWatchOp* op = outbox_.find(task.id);
            op && op->route == AlertWatchRoute::pendingPhoto && op->file)
            names.insert(*op->file);
    }
    std::erase_if(names, [](const std::string& name) { return !isOutboxFileName(name); });
    return names;
}

void AlertWatch::clearTemporaryFolder(const std::vector<WatchTaskInfo>& tasks) {
    if (!legacyFolder_) return;
    auto moved = c_.defaults->objectForKey("watch.outboxMoved");
    if (!moved || !moved->get<bool>() || *moved->get<bool>()) return;
    const auto kept = filesKeptForTasks(tasks);
    std::int64_t doomed = 0;
    for (const auto& name : outboxFileNames(*legacyFolder_)) {
        if (kept.count(name)) continue;
        ++doomed;
        std::error_code ignored;
        fs::remove(*legacyFolder_ / name, ignored);
    }
    if (kept.empty()) c_.defaults->setBool("watch.outboxMoved", true);
    watchLog().notice("outbox: {} files cleared from the temporary folder, {} kept for tasks on their way", doomed,
                      static_cast<std::int64_t>(kept.size()));
}

void AlertWatch::sweepOutboxFolder() {
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::seconds(3600);
    std::set<std::string> kept;
    for (const auto& op : outbox_.ops)
        if (op.file) kept.insert(*op.file);
    std::error_code error;
    fs::directory_iterator it(folder_, error);
    if (error) return;
    std::vector<fs::path> doomed;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        if (!name.starts_with("watch-")) continue;
        std::error_code timeError;
        auto modified = fs::last_write_time(path, timeError);
        const bool old = timeError || modified < cutoff;
        if ((path.extension() == ".jpg" && !kept.count(name)) || old) doomed.push_back(path);
    }
    for (const auto& path : doomed) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

void AlertWatch::recoverTasks(const platform::URLTaskList& tasks) {
    std::vector<WatchTaskInfo> surviving;
    std::set<std::string> onTheirWay;
    for (const auto& [key, send] : sends_)
        if (send.sentThisRun) onTheirWay.insert(key);
    for (const auto& task : tasks)
        if (auto info = parseTaskDescription(task->taskDescription())) {
            onTheirWay.insert(info->sendKey());
            surviving.push_back(*info);
        }
    deleteFiles(outbox_.resetAfterRelaunch(onTheirWay));
    stopNotingSentThisRun();
    clearTemporaryFolder(surviving);
    saveOutbox();
    outboxPass();
}

}  // namespace vestagon
