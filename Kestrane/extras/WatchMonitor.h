#pragma once
// The watch monitor: while the guard is on, it notices openings of the owner's watched applications, files,
// folders and tripwire decoys and hands each one to the store (onTrigger), debounced.
//
// Applications: launches and activations from the workspace centre; a launch and the activation after it
// count once (1.5 s for all applications), and bringing back the application that was in front before the
// screen lock, the screen saver or this program is a return, not an opening. Files, folders and decoys: a
// file watch (a FileEventSource and an OpenDetector on the event queue) rebuilt whenever the list's
// signature or the features change, and 1.0 s after a batch asked for it; 3.0 s quiet time per target. A
// missing decoy is written back.
//
// One instance, built by the store's builder; main actor only, except the detector's work on the queue.
// Findings cross to the main actor tagged with the generation of the watch that made them. A rebuild or a
// stop never waits for the queue: the old detector is abandoned (its baseline stops at its next item). As
// the runtime ends, the watch stops and the queue is closed.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kestrane/extras/OpenDetector.h"
#include "Kestrane/extras/WatchList.h"
#include "Kestrane/extras/WatchMonitoring.h"
#include "platform/foundation/KeyedStringHash.h"
#include "platform/runtime/NoticeCenter.h"
#include "platform/runtime/Published.h"
#include "platform/system/EventQueue.h"
#include "platform/system/FileEventSource.h"

namespace vestagon {

class WatchMonitor final : public WatchMonitoring, public std::enable_shared_from_this<WatchMonitor> {
public:
    struct Parts {
        std::shared_ptr<WatchList> list;
        std::shared_ptr<platform::FileEventSource> source;
        std::shared_ptr<platform::EventQueue> queue;
        platform::NoticeCenter* workspace = nullptr;
        /// The application a notice names.
        std::function<std::optional<std::string>(const platform::Notice&)> bundleID;
        std::function<std::optional<std::string>()> frontmost;
        std::optional<std::string> ownBundleID;  // lower-cased
        OpenDetector::LastUsed lastUsed;
        std::function<platform::Date()> now;
        /// Whether targets of a kind may be watched now.
        std::function<bool(WatchTarget::Kind)> allows;
        /// Sends when allows() may answer differently.
        std::optional<platform::Publisher<platform::Unit>> allowChanges;
        /// Folder listing of the detector (tests); none: the disk.
        OpenDetector::ListFolder listFolder;
    };

    static constexpr double fileDebounce = 3.0;
    static constexpr double appDebounce = 1.5;
    static constexpr double rebuildDelay = 1.0;

    explicit WatchMonitor(Parts parts);
    ~WatchMonitor() override;

    /// The live parts: the shared list, inotify on a queue "app.vestagon.watch", the workspace centre,
    /// lastUsedDate(); `allows` and `allowChanges` as given.
    static std::shared_ptr<WatchMonitor> live(std::function<bool(WatchTarget::Kind)> allows,
                                              std::optional<platform::Publisher<platform::Unit>> allowChanges);

    void start() override;
    void stop() override;

    bool isRunning() const { return running_; }
    std::uint64_t generation() const { return generation_; }

    bool isIgnoredApp(const std::string& id) const;
    static std::vector<std::array<std::string, 4>> targetSignature(const std::vector<WatchTarget>& targets);

private:
    /// As the runtime ends: the watch stops and its queue is closed.
    void end();
    void handleAppNotification(const platform::Notice& notice, bool activation);
    void handleFileHit(const WatchTarget& target);
    void rebuild(std::shared_ptr<OpenDetector> previous);
    void dropFileWatch();
    void refreshFileWatch();
    void scheduleRebuild();
    void handleBatch(const OpenDetector::Result& result, std::uint64_t generation);

    Parts p_;
    bool running_ = false;
    std::uint64_t generation_ = 0;
    std::optional<platform::AnyCancellable> listChanges_;
    std::optional<platform::AnyCancellable> allowWatch_;
    std::vector<platform::ObserverToken> workspaceTokens_;
    std::vector<std::string> accessing_;
    std::unordered_map<std::string, WatchTarget, platform::KeyedStringHash> apps_;
    std::unordered_map<platform::UUID, platform::Date> lastFileHit_;
    platform::Date lastAppHit_ = platform::Date::distantPast();
    std::optional<std::string> frontApp_;
    std::optional<std::string> lastOtherApp_;
    bool rebuildPending_ = false;
    std::shared_ptr<OpenDetector> detector_;
    platform::ObserverToken ending_;
};

}  // namespace vestagon
