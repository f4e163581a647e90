#pragma once
// Transfers on libcurl's multi interface, on a thread of their own: the main actor hands a transfer over
// and goes on; the engine's thread waits on the network and calls back when the transfer has ended.
// libcurl is loaded, and the thread started, with the first transfer; after `idleRelease` seconds without a
// transfer the thread closes libcurl and ends, and the next transfer starts both again: the main actor neither
// opens nor closes libcurl's chain of libraries for a transfer. Without libcurl
// every transfer ends with URLError::unknown ("libcurl is not installed"). TLS peers are always verified; only http and
// https are spoken. A redirect is followed only within the request's origin (scheme, host and port), and for a request
// with a body only when it is sent again whole (307, 308); any other redirect is the answer, so that a 3xx never passes
// for the origin's 2xx. A redirect from https to another scheme ends the transfer with URLError::unsupportedURL. An
// answer whose body is longer than maxBodyBytes ends its transfer with URLError::dataLengthExceedsMaximum.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/URLRequest.h"

namespace platform {

namespace curl {
class Use;
}

class CurlEngine {
public:
    /// The longest answer body kept (16 MiB): no answer of the service comes near it.
    static constexpr std::size_t maxBodyBytes = std::size_t{16} * 1024 * 1024;
    /// The most redirects one request follows.
    static constexpr int maxRedirects = 5;

    struct Job {
        std::string method = "GET";
        std::string url;
        HTTPHeaders headers;
        std::optional<Data> body;                                 // sent from memory
        std::optional<std::filesystem::path> file;                // or read from this file
        double idleTimeout = 60;                                  // seconds without progress
        double totalTimeout = 7 * 24 * 3600;                      // seconds in all, from the start
        std::optional<std::filesystem::path> anchorCertificates;  // see URLSessionConfiguration
    };
    /// Called once per job on the engine's thread, unless the engine is destroyed first.
    using Done = std::function<void(URLResult)>;

    explicit CurlEngine(double idleRelease = 20);
    /// Stops the thread (see stop()).
    ~CurlEngine();
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    void start(std::uint64_t id, Job job, Done done);
    /// Ends the job with URLError::cancelled, unless it has ended already.
    void cancel(std::uint64_t id);
    /// Stops and joins the thread: jobs still under way end without their Done being called, and so do the
    /// ones started later. A Done already running finishes first. Not from a Done; idempotent.
    void stop();
    /// True on the engine's own thread.
    bool onEngineThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Transfer;
    struct Command {
        std::uint64_t id;
        std::unique_ptr<Transfer> start;  // null: cancel
    };

    /// Under mutex_: loads libcurl and starts the thread, once.
    void startThread();
    /// Under mutex_: ends the engine thread's wait.
    void wake();
    void run();
    /// The engine thread when libcurl could not be loaded: fails the transfers handed over, then ends.
    void runWithoutLibrary();
    void loadLibrary();  // on the engine thread, as it starts
    void open(std::unique_ptr<Transfer> t);
    void finish(Transfer& t, std::optional<URLError> error);
    void finishWithCurl(Transfer& t, int code);
    /// Starts the request again at the answer's Location when it may follow it (see above); true when the
    /// transfer was handed on or ended here.
    bool followRedirect(Transfer& t);
    void checkDeadlines();
    long pollTimeoutMs(std::chrono::steady_clock::time_point idleSince);

    const double idleRelease_;
    // Set by the thread as it starts, under mutex_; cleared as it ends for want of work.
    std::unique_ptr<curl::Use> library_;
    void* multi_ = nullptr;  // CURLM*; none while no thread runs, or without libcurl
    std::mutex mutex_;
    bool started_ = false;  // under mutex_: a thread runs and takes commands
    std::vector<Command> commands_;
    bool stopping_ = false;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active_;  // engine thread only
    std::thread::id creator_;
    std::thread thread_;
};

}  // namespace platform
