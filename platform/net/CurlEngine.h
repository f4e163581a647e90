#pragma once
// Transfers on libcurl's multi interface, on a thread of their own: the main actor hands a transfer over
// and goes on; the engine's thread waits on the network and calls back when the transfer has ended.
// TLS peers are always verified; only http and https are spoken. A redirect is followed only within the
// request's origin (scheme, host and port), and for a request with a body only when it is sent again whole
// (307, 308); any other redirect is the answer, so that a 3xx never passes for the origin's 2xx. A redirect
// from https to another scheme ends the transfer with URLError::unsupportedURL. An answer whose body is
// longer than maxBodyBytes ends its transfer with URLError::dataLengthExceedsMaximum.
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

class CurlEngine {
public:
    /// The longest answer body kept (16 MiB): no answer of the service comes near it.
    static constexpr std::size_t maxBodyBytes = 16 * 1024 * 1024;
    /// The most redirects one request follows.
    static constexpr int maxRedirects = 5;

    struct Job {
        std::string method = "GET";
        std::string url;
        HTTPHeaders headers;
        std::optional<Data> body;                 // sent from memory
        std::optional<std::filesystem::path> file;  // or read from this file
        double idleTimeout = 60;                  // seconds without progress
        double totalTimeout = 7 * 24 * 3600;      // seconds in all, from the start
        std::optional<std::filesystem::path> anchorCertificates;  // see URLSessionConfiguration
    };
    /// Called once per job on the engine's thread, unless the engine is destroyed first.
    using Done = std::function<void(URLResult)>;

    CurlEngine();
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

    void run();
    void open(std::unique_ptr<Transfer> t);
    void finish(Transfer& t, std::optional<URLError> error);
    void finishWithCurl(Transfer& t, int code);
    /// Starts the request again at the answer's Location when it may follow it (see above); true when the
    /// transfer was handed on or ended here.
    bool followRedirect(Transfer& t);
    void checkDeadlines();
    long pollTimeoutMs();

    void* multi_ = nullptr;  // CURLM*
    std::mutex mutex_;
    std::vector<Command> commands_;
    bool stopping_ = false;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active_;  // engine thread only
    std::thread::id creator_;
    std::thread thread_;
};

}  // namespace platform
