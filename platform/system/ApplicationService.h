#pragma once
// The running program on the session bus: it owns its application id ("com.quorix.vestagon") and answers
// org.freedesktop.Application on /com/quorix/vestagon, so that a launcher's Open (a link of the program's
// scheme) and Activate (a start) reach the copy that runs, and so that the bus can start it for a link.
//
//     platform::ApplicationService service("com.quorix.vestagon", {.activate = ..., .open = ...});
//     if (service.claim() == platform::ApplicationService::Claim::taken)
//         return platform::ApplicationService::handOver("com.quorix.vestagon", urls) == HandOver::handed ? 0 : 1;
//
// Calls arrive on the main thread and are handed on in batches, at most one each 0.2 s, through a
// FairCallQueue: a batch activates once and holds each distinct link once, at most 16, taken from each
// sender in turn, so that no number of calls can hold the main thread and no caller crowds out another's
// links. A call is answered once its own links have been handed over: an error when any of them was left
// out (org.freedesktop.DBus.Error.LimitsExceeded, saying how many), never a success for a link that was
// dropped. A hand-over told so calls again, a little later each time, for a while. Links are never logged. Without a
// session bus the program runs alone (the single-instance lock file still keeps it to one copy).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// How long a hand-over that is told to call again keeps calling, and its first pause (doubled each time, up to
/// a second).
struct HandOverPatience {
    std::chrono::milliseconds bound{10'000};
    std::chrono::milliseconds firstPause{100};
};

class ApplicationService {
public:
    struct Handlers {
        /// Activate: the program was started again (or by the bus without a link); once per batch.
        std::function<void()> activate = {};
        /// Open: the batch's distinct links, in the order they were taken. Returns how many of them, from the
        /// first, it took; the callers of the rest are told they were left out.
        std::function<std::size_t(const std::vector<std::string>& uris)> open = {};
    };
    enum class Claim { owned, taken, noBus };
    /// How a hand-over ended: taken, still refused as too busy when its time was up, or no answer at all.
    enum class HandOver { handed, refused, unanswered };
    using Patience = HandOverPatience;

    ApplicationService(std::string applicationID, Handlers handlers);
    ~ApplicationService();
    ApplicationService(const ApplicationService&) = delete;
    ApplicationService& operator=(const ApplicationService&) = delete;

    /// Registers the object and asks for the name (without queueing).
    Claim claim();
    /// Sends a signal without arguments from the connection that owns the name, so that peers which obey
    /// only the name's owner take it. False when the name is not owned here or the send failed.
    bool emitSignal(const std::string& path, const std::string& interface, const std::string& member) const;

    /// The object path of an application id: "/" and the id with dots as slashes.
    static std::string objectPath(const std::string& applicationID);
    /// Hands `uris` to the copy that owns the name (Open), or, with none, asks it to come forward
    /// (Activate). Handed when it answered that it took them all; the answer may wait for a flood of other
    /// callers' links, so each is waited for up to 25 s. A copy that answers LimitsExceeded (too many callers
    /// wait) is called again with all of them until `patience` runs out; any other error ends at once.
    static HandOver handOver(const std::string& applicationID, const std::vector<std::string>& uris,
                             Patience patience = {});
    /// What a hand-over's end is called in the log.
    static const char* said(HandOver outcome);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
