#pragma once
// URL sessions: tasks that send a request and end in one completion on the main actor.
//
// A session is made from a configuration. An ephemeral session keeps its tasks in memory. A background
// session has a fixed identifier; its tasks survive the end of the program: the next session made with the
// same identifier finds them again (with their descriptions), carries them on, and delivers each task's
// completion exactly once, also one that arrived just before the program stopped.
//
// URLSession is an interface: the program makes live sessions (LiveURLSession), tests may hand the same
// clients a fake. Everything here is for the main actor; completions, task lists and callbacks arrive there.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/URLRequest.h"
#include "platform/runtime/Task.h"

namespace platform {

/// Answers requests in place of the network, as a URL protocol class did: an ephemeral session whose
/// configuration lists protocols asks each in turn, and the first that can handle a request serves it.
/// Background sessions carry their transfers themselves and ask none.
class URLProtocol {
public:
    using Finish = std::function<void(URLResult)>;

    virtual ~URLProtocol() = default;
    virtual bool canHandle(const URLRequest& request) const = 0;
    /// Serves `request` with `body` (the bytes from memory, or those of an upload task's file). `finish`
    /// takes the outcome once, from any thread; the task completes on a later turn of the main actor. A task
    /// cancelled meanwhile has completed with URLError::cancelled and ignores the outcome.
    virtual void start(const URLRequest& request, const Data& body, Finish finish) = 0;
};

struct URLSessionConfiguration {
    enum class Kind { ephemeral, background };

    Kind kind = Kind::ephemeral;
    /// The background session's identifier: a plain name ("vestagon.watch").
    std::string identifier;
    /// Seconds without progress after which a transfer times out (a request's own limit wins).
    double timeoutIntervalForRequest = 60;
    /// Seconds a transfer may take in all, from its start; relaunches included for background sessions.
    double timeoutIntervalForResource = 7 * 24 * 3600;
    /// Served before the network, in this order (ephemeral sessions).
    std::vector<std::shared_ptr<URLProtocol>> protocolClasses;
    /// A PEM file whose certificates are the only roots trusted for TLS peers, in place of the system's (a
    /// test's own authority); none: the system's. Peers are verified either way.
    std::optional<std::filesystem::path> anchorCertificates;
    /// Transfers to one origin (scheme, host and port) that run at once; the others wait their turn, in the
    /// order they were resumed, and their time limits run from their start.
    int httpMaximumConnectionsPerHost = 6;

    static URLSessionConfiguration ephemeral() { return {}; }
    static URLSessionConfiguration background(std::string identifier) {
        URLSessionConfiguration c;
        c.kind = Kind::background;
        c.identifier = std::move(identifier);
        return c;
    }
    bool isBackground() const { return kind == Kind::background; }
};

class URLSessionTask;

/// What a session implementation does for its tasks.
class URLSessionTaskHost {
public:
    virtual ~URLSessionTaskHost() = default;
    virtual void resumeTask(URLSessionTask& task) = 0;
    virtual void cancelTask(URLSessionTask& task) = 0;
    virtual void taskDescriptionChanged(URLSessionTask& task) = 0;
};

class URLSessionTask {
public:
    enum class State { running, suspended, canceling, completed };

    URLSessionTask(std::uint64_t identifier, URLRequest request, std::weak_ptr<URLSessionTaskHost> host,
                   State state = State::suspended);

    /// Unique among the tasks of its session, also across relaunches of a background session.
    std::uint64_t taskIdentifier() const { return identifier_; }
    const std::optional<std::string>& taskDescription() const { return description_; }
    void setTaskDescription(std::optional<std::string> description);
    /// The request as made. A background task found again after a relaunch carries no secret headers
    /// (its authorization is attached anew when it starts again).
    const URLRequest& originalRequest() const { return request_; }
    State state() const { return state_; }

    /// Set once the task has completed.
    const std::optional<HTTPURLResponse>& response() const { return result_.response; }
    const Data& receivedData() const { return result_.data; }
    const std::optional<URLError>& error() const { return result_.error; }
    const URLResult& result() const { return result_; }

    /// Starts a suspended task; anything else is left as it is.
    void resume();
    /// Ends the task with URLError::cancelled unless it has already completed.
    void cancel();

    // For session implementations.
    void setState(State state) { state_ = state; }
    void complete(URLResult result) {
        result_ = std::move(result);
        state_ = State::completed;
    }

private:
    std::uint64_t identifier_;
    URLRequest request_;
    std::weak_ptr<URLSessionTaskHost> host_;
    State state_;
    std::optional<std::string> description_;
    URLResult result_;
};

using URLTaskList = std::vector<std::shared_ptr<URLSessionTask>>;
class URLSession;

class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;
    /// A task ended, answered or not; `task.result()` holds what came. Called on the main actor exactly once
    /// per task, unless the task was made with its own completion handler.
    virtual void urlSessionTaskDidComplete(URLSession& session, URLSessionTask& task,
                                           const std::optional<URLError>& error) = 0;
};

/// Gives the bearer token to attach when a background transfer starts again after a relaunch; none when
/// there is no signed-in account. Called on the main actor.
using TokenProvider = std::function<std::optional<std::string>()>;

class URLSession {
public:
    using Completion = std::function<void(const URLResult&)>;

    virtual ~URLSession() = default;

    virtual const URLSessionConfiguration& configuration() const = 0;
    const std::optional<std::string>& sessionDescription() const { return description_; }
    void setSessionDescription(std::optional<std::string> description) { description_ = std::move(description); }

    /// A data task; its completion goes to the session's delegate.
    virtual std::shared_ptr<URLSessionTask> dataTask(URLRequest request) = 0;
    /// A data task whose completion goes to `completion` instead of the delegate.
    virtual std::shared_ptr<URLSessionTask> dataTask(URLRequest request, Completion completion) = 0;
    /// An upload of the file's bytes as the request's body. A background session keeps its own link or copy
    /// of the file from the moment the task is resumed, so the caller may delete its file at any time.
    virtual std::shared_ptr<URLSessionTask> uploadTask(URLRequest request, std::filesystem::path file) = 0;
    /// The tasks that have not delivered their completion yet, on a later turn of the main actor.
    virtual void getAllTasks(std::function<void(URLTaskList)> done) = 0;

    /// getAllTasks() as an asynchronous call.
    Async<URLTaskList> allTasks();
    /// Sends `request` on a data task and waits for its end. Cancelling the awaiting task cancels the
    /// transfer, which then ends with URLError::cancelled.
    Async<URLResult> data(URLRequest request);

    /// The whole-transfer limit of the shared session: its requests are short exchanges with the service, and
    /// an answer that trickles in is to fail in minutes, not hold its caller for days.
    static constexpr double sharedResourceLimit = 300;
    /// The process's shared session: ephemeral, live, made on first use under the installed runtime, with
    /// sharedResourceLimit as its resource limit.
    static std::shared_ptr<URLSession> shared();
    /// Puts `session` in the shared session's place (tests). nullptr ends the current one; the next use
    /// makes a live one again. The program ends the shared session this way before its runtime goes.
    static void setShared(std::shared_ptr<URLSession> session);

    /// The provider background sessions ask for the bearer token when they start a transfer again.
    /// Transfers that need one wait until a provider is set.
    static void setTokenProvider(TokenProvider provider);
    static const TokenProvider& tokenProvider();
    /// Calls `callback` on the main actor each time a provider is set, until the returned token goes.
    static std::shared_ptr<void> observeTokenProvider(std::function<void()> callback);

private:
    std::optional<std::string> description_;
};

}  // namespace platform
