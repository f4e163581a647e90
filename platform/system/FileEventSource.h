#pragma once
// File events for the watch: batches of events on a list of paths, handed to a deliver function on a
// serial event queue.
//
//   auto source = platform::makeFileEventSource();
//   bool watching = source->start({"/home/ann/Documents"}, queue, [](std::vector<FileEvent> batch) { ... });
//   source->flush();   // what the system already recorded goes to the queue, ahead of later batches
//   source->stop();    // nothing more is handed to the queue
//
// Neither waits for the queue, whose job under way may be long (a large folder's baseline).
//
// Each event names a path and carries flags (file_event_flag). The live source is inotify: each watched
// folder, and the folder of each watched file, is watched (not recursively); events come in batches over
// 0.2 s. An opening of a file by anyone other than this program, or a new date for a watched path in the
// desktop's recently-used list, is an `itemXattrMod` event; the date is what lastUsedDate() answers.
// start() answers false when the watch can't be made (no inotify); with no paths it answers true and
// watches nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/system/EventQueue.h"

namespace platform {

namespace file_event_flag {
inline constexpr std::uint32_t mustScanSubDirs = 0x1;  // events were lost: judge everything again
inline constexpr std::uint32_t rootChanged = 0x20;     // a watched folder went away or moved
inline constexpr std::uint32_t itemCreated = 0x100;
inline constexpr std::uint32_t itemRemoved = 0x200;
inline constexpr std::uint32_t itemInodeMetaMod = 0x400;
inline constexpr std::uint32_t itemRenamed = 0x800;
inline constexpr std::uint32_t itemModified = 0x1000;
inline constexpr std::uint32_t itemXattrMod = 0x8000;  // here: the item was opened
}  // namespace file_event_flag

struct FileEvent {
    std::string path;
    std::uint32_t flags = 0;

    bool operator==(const FileEvent&) const = default;
};

class FileEventSource {
public:
    using Deliver = std::function<void(std::vector<FileEvent>)>;

    virtual ~FileEventSource() = default;
    /// Stops a watch that runs, then watches `paths`. `queue` must outlive the watch.
    virtual bool start(const std::vector<std::string>& paths, EventQueue& queue, Deliver deliver) = 0;
    /// Ends the watch: no batch starts on the queue after this returns, but for those flush() handed over; a
    /// delivery under way may still be running. Main actor only, never from the queue.
    virtual void stop() = 0;
    /// Hands what is pending to the queue, after its jobs queued before; it is delivered even when stop()
    /// follows.
    virtual void flush() = 0;
};

/// The live source (inotify).
std::unique_ptr<FileEventSource> makeFileEventSource();

/// When the item at `path` was last used: the later of the last opening the live source saw and its date in
/// the desktop's recently-used list. Never the access time. None when neither is known.
std::optional<Date> lastUsedDate(const std::string& path);

}  // namespace platform
