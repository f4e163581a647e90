#pragma once
// A stand-in for the maker's web service on 127.0.0.1, for integration tests and the demo service.
//
// It checks what the real service checks before a route's own handler runs: a route that exists for the
// method (404 otherwise), the bearer token of a known session when the route needs one (401), the request's
// content type (400). It records every request with the time it came and the answer that reached the
// client, and answers can be scripted per route: a status and body, a delay, or a connection dropped
// without an answer. A route can also be held: its requests wait, unanswered, until the test lets them go.
//
// Routes live in a table: each is a method, a path and a handler. The clients of the service add theirs as
// they are built (see addStandardRoutes()).
//
// Needs no test framework: the demo service program links it too.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

class FakeWebService {
public:
    struct Request {
        std::string method;
        std::string path;   // without the query
        std::string query;  // without "?"
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        /// When the whole request had arrived (steady clock).
        std::chrono::steady_clock::time_point receivedAt{};
        /// The status of the answer the client was sent; none while the request waits, and when the
        /// connection was dropped or the client had gone before its answer.
        std::optional<int> answered{};

        /// The header's value (names compare without regard to case); none when it is not there.
        std::optional<std::string> header(std::string_view name) const;
        /// The token after "Bearer " in "Authorization"; none without one.
        std::optional<std::string> bearerToken() const;
        /// The media type of "Content-Type", lower-case, without parameters ("application/json").
        std::string mediaType() const;
    };

    struct Reply {
        int status = 200;
        std::string body{};
        std::string contentType = "application/json";
        std::vector<std::pair<std::string, std::string>> headers{};

        static Reply json(int status, std::string body) {
            return Reply{status, std::move(body), "application/json", {}};
        }
        /// {"error": code}, the service's form of a refusal.
        static Reply error(int status, std::string_view code);
    };

    /// What one route needs and does.
    struct Route {
        std::string method{};
        std::string path{};
        bool needsSession = true;                        // a known bearer token, else 401
        std::vector<std::string> mediaTypes{};           // accepted Content-Type media types; empty: any
        std::function<Reply(const Request&)> handler{};  // runs on one of the server's threads
    };

    /// A scripted answer for the next requests of a route, taken before the checks.
    struct Script {
        std::optional<int> status{};                                 // answer this instead of running the route
        std::string body{};                                          // with the scripted status
        std::vector<std::pair<std::string, std::string>> headers{};  // and these fields ("Location")
        double delaySeconds = 0;                                     // wait this long first (cut short by stop())
        bool dropConnection = false;                                 // then close the connection without any answer
        double dripSeconds = 0;  // with the scripted status: the body a byte at a time, this long between bytes
        int times = 1;           // how many requests it serves; 0: every one
    };

    FakeWebService();
    ~FakeWebService();
    FakeWebService(const FakeWebService&) = delete;
    FakeWebService& operator=(const FakeWebService&) = delete;

    /// Listens on 127.0.0.1 at `port`, or at a free port when 0. False when the port cannot be had.
    bool start(int port = 0);
    /// Ends every delay at once, stops listening and waits for the server's threads.
    void stop();
    int port() const;
    /// "http://127.0.0.1:<port>/".
    std::string baseURL() const;

    void addRoute(Route route);
    /// The routes of the service as far as its clients exist so far.
    void addStandardRoutes();

    void addSession(std::string token, std::string email = {});
    void removeSession(std::string_view token);
    bool hasSession(std::string_view token) const;

    void script(std::string method, std::string path, Script script);
    void clearScripts();

    /// From now on the requests to the route wait after they were recorded, unanswered, until release()
    /// (or stop()). A client that went away meanwhile gets no answer, and its request is not `answered`.
    void hold(std::string method, std::string path);
    /// Ends the hold of the route: the waiting requests and the later ones are answered as usual.
    void release(std::string_view method, std::string_view path);

    /// Every request so far, in arrival order (also refused and dropped ones).
    std::vector<Request> requests() const;
    std::vector<Request> requests(std::string_view path) const;
    /// Waits (real time) until at least `count` requests to `path` arrived; false on time-out.
    bool waitForRequests(std::string_view path, std::size_t count,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    /// How many requests to `path` were answered with `status` to a client that was still there.
    std::size_t answeredCount(std::string_view path, int status = 200) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
