#pragma once
// The live file event source: inotify on each watched folder and on the folder of each watched file, and on
// the folder of the desktop's recently-used list. Not recursive. Events are read on a thread of the source's
// own, batched over 0.2 s and handed to the deliver function on the event queue.
//
// Mapping onto the event flags: created 0x100, deleted 0x200, moved 0x800, attributes 0x400, written and
// closed 0x1000, opened by someone other than this program (a file, or a sub-folder inside a watched
// folder; the watched folder's own listings are not openings) or given a new date in the recently-used
// list 0x8000, a watched folder gone 0x20, events lost 0x1 (no path).
// Only watched paths and the items directly inside watched folders are reported. When a watched folder
// holds the user's Library folder and nothing inside it is watched, events on it are left out.
#include <memory>
#include <string>
#include <vector>

#include "platform/system/FileEventSource.h"

namespace platform {

/// [home/Library] when a watched path is a folder above it and nothing in it is watched; else nothing.
std::vector<std::string> exclusionPaths(const std::vector<std::string>& paths, const std::string& home);

class InotifyEventSource final : public FileEventSource {
public:
    InotifyEventSource();
    ~InotifyEventSource() override;

    bool start(const std::vector<std::string>& paths, EventQueue& queue, Deliver deliver) override;
    void stop() override;
    void flush() override;

    struct Watch;

private:
    std::shared_ptr<Watch> watch_;
};

}  // namespace platform
