#pragma once
// The desktop's handlers of links, asked of GIO in a program of ours beside the caller (vestagon-handler-lookup,
// HandlerLookupProgram.cpp), never in the guard or the widget host themselves. For a handler GIO reads
// mimeapps.list in the user's and the system's folders, each folder's mimeinfo.cache, the MIME database and
// the desktop entries it then loads, all without a bound: a planted FIFO stops the thread that asks for good,
// a sparse file of gibibytes has it allocate until the kernel ends it. The program checks every such file it
// can name before GIO reads it (missing, or a regular file within a bound: else it refuses), and it runs with
// a bound on its address space and a time limit, so that a file swapped in after the check costs that one
// run and nothing else.
//
//     if (HandlerLookup::ask({"has-handler", "mailto"}) == HandlerAnswer::yes) offerMail();
//     HandlerLookup::open(address, [](bool started) { if (!started) showSentence("Couldn't open it."); });
//
// The requests: "make-default <entry> <scheme>..." (the entry becomes the default handler of each scheme,
// other choices kept), "has-handler <scheme>", and "open" (the default handler of the address given as
// input: started by the run, its output sent nowhere, or, when the desktop starts it over the session bus,
// named in the run's output for the caller to ask; the address is never on a command line). The bus is the
// caller's own: a call from a run that ended would be dropped with it while the bus starts the handler.
// Whoever waits for an answer waits at most the run's time limit: setting the default handler may take
// handlerSettingSeconds (nobody waits for it: see ApplicationEntry), the others handlerAskingSeconds (the
// person who clicked waits). Any thread; one thread at a time for each run, but kill() from any; open() on
// the main actor of a Qt program, which it never holds: the run is waited for on a worker.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// What a run answered. The program's exit status is the first four: 0 to 3.
enum class HandlerAnswer {
    yes,
    no,
    /// A file GIO would read is there but is no regular file within its bound: GIO was not asked.
    refused,
    /// "open": the handler is started over the session bus; the run's output is its application id.
    onTheBus,
    /// The run reached its time limit and was ended.
    overTime,
    /// The program is missing, did not start, was ended by a signal or does not know the request.
    failed,
};

/// How long a run may take: one that sets the default handler, and any other.
inline constexpr unsigned handlerSettingSeconds = 30;
inline constexpr unsigned handlerAskingSeconds = 5;
/// The address space a run may map: GIO needs some tens of MiB for these files.
inline constexpr std::size_t handlerLookupAddressSpace = std::size_t{256} << 20;
/// The longest address "open" takes.
inline constexpr std::size_t largestHandledAddress = std::size_t{32} << 10;

/// The program's file: beside this program once installed, else where this build made it; none when neither
/// is there.
std::optional<std::filesystem::path> handlerLookupProgram();

/// One run of the lookup program.
class HandlerLookup {
public:
    /// Starts the program with `request` and hands it `input`; none, logged, when it is missing, does not
    /// start or the input is too long. `limit`: when the run is ended (none: the request's time limit);
    /// `program`: another in its place (tests).
    static std::shared_ptr<HandlerLookup> start(const std::vector<std::string>& request, const std::string& input = {},
                                                std::optional<std::chrono::milliseconds> limit = std::nullopt,
                                                std::optional<std::filesystem::path> program = std::nullopt);
    /// start() and finish(): blocks the calling thread until the answer, at most the time limit.
    static HandlerAnswer ask(const std::vector<std::string>& request, const std::string& input = {});
    /// Told on the main actor whether the handler was started or asked.
    using Started = std::function<void(bool started)>;
    /// Starts the default handler of `address`'s scheme ("open"), or asks it over the session bus to open
    /// the address, and tells `started` (at once when the run did not start). The run is waited for on a
    /// worker, so the main actor goes on meanwhile; quitting ends the run. Never logs the address. `limit` and
    /// `program` as for start().
    static void open(const std::string& address, Started started,
                     std::optional<std::chrono::milliseconds> limit = std::nullopt,
                     std::optional<std::filesystem::path> program = std::nullopt);

    /// Kills the program if it still runs, and reaps it.
    ~HandlerLookup();
    HandlerLookup(const HandlerLookup&) = delete;
    HandlerLookup& operator=(const HandlerLookup&) = delete;

    /// Waits for the program's end, killing it at the time limit; its answer, logged unless yes or no.
    HandlerAnswer finish();
    /// What the program wrote, once finish() returned (at most a few KiB).
    const std::string& output() const { return output_; }
    /// Ends the program now (quitting does not wait for a run); finish() then answers failed.
    void kill();

private:
    HandlerLookup(pid_t pid, int output, std::string request, std::chrono::steady_clock::time_point deadline)
        : pid_(pid), outputFd_(output), request_(std::move(request)), deadline_(deadline) {}
    /// Reaps the program when it has ended (`block`: waits for that), and takes what it wrote; under mutex_.
    bool reap(bool block);

    const pid_t pid_;
    const int outputFd_;  // the read end of its standard output
    std::string output_;
    const std::string request_;  // its first word, for the log
    const std::chrono::steady_clock::time_point deadline_;
    std::mutex mutex_;
    bool reaped_ = false;  // under mutex_, as are the two below
    int status_ = 0;
    bool killed_ = false;
};

}  // namespace platform
