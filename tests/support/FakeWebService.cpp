#include "tests/support/FakeWebService.h"
#include "tests/support/FakeWebServiceAlertRoutes.h"
#include "tests/support/FakeWebServiceVaultRoutes.h"
#include "tests/support/FakeWebServiceWatchRoutes.h"

#include "tests/support/FakeWebServiceAccountRoutes.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace testsupport {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// httplib parses multipart bodies itself and then keeps none of the raw bytes; the service records those
// bytes, so the header is put aside before the body is read and restored for the route.
constexpr const char* kHeldContentType = "X-Fake-Service-Content-Type";

int socketPort(int fd, bool peer) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                  : getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0) return -1;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return -1;
}

/// The server's socket of the connection between the two ports; -1 when there is none. The descriptor stays
/// the server's: it is only borrowed while the server thread that owns it waits in the handler.
int connectionSocket(int localPort, int remotePort) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == dirfd(dir)) continue;
        if (socketPort(fd, false) == localPort && socketPort(fd, true) == remotePort) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

/// Closes the connection a request came on, so that the client gets no answer at all.
void dropConnection(int localPort, int remotePort) {
    if (int fd = connectionSocket(localPort, remotePort); fd >= 0) shutdown(fd, SHUT_RDWR);
}

/// The client closed its end of the connection (it ended, or gave up) while its request waited here.
bool clientGone(int localPort, int remotePort) {
    int fd = connectionSocket(localPort, remotePort);
    if (fd < 0) return true;
    char byte = 0;
    ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

std::optional<std::string> FakeWebService::Request::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) return v;
    return std::nullopt;
}

std::optional<std::string> FakeWebService::Request::bearerToken() const {
    auto value = header("Authorization");
    if (!value || value->size() <= 7 || !sameName(std::string_view(*value).substr(0, 7), "Bearer "))
        return std::nullopt;
    return value->substr(7);
}

std::string FakeWebService::Request::mediaType() const {
    std::string type = header("Content-Type").value_or("");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

FakeWebService::Reply FakeWebService::Reply::error(int status, std::string_view code) {
    return json(status, nlohmann::json{{"error", std::string(code)}}.dump());
}

struct FakeWebService::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::vector<Route> routes;
    std::map<std::string, std::string, std::less<>> sessions;
    std::vector<std::pair<std::pair<std::string, std::string>, Script>> scripts;
    std::vector<Request> log;
    /// How many requests each (path, status) answered, kept as they are: a test polls it while thousands come.
    std::map<std::pair<std::string, int>, std::size_t, std::less<>> answers;
    std::vector<std::pair<std::string, std::string>> held;  // (method, path)

    std::optional<Script> takeScript(const std::string& method, const std::string& path) {
        std::lock_guard lock(mutex);
        for (auto it = scripts.begin(); it != scripts.end(); ++it) {
            if (it->first.first != method || it->first.second != path) continue;
            Script s = it->second;
            if (it->second.times > 0 && --it->second.times == 0) scripts.erase(it);
            return s;
        }
        return std::nullopt;
    }

    Reply route(const Request& request) {
        std::function<Reply(const Request&)> handler;
        {
            std::lock_guard lock(mutex);
            auto it = std::find_if(routes.begin(), routes.end(), [&](const Route& r) {
                return r.method == request.method && r.path == request.path;
            });
            if (it == routes.end()) return Reply::error(404, "not_found");
            if (it->needsSession) {
                auto token = request.bearerToken();
                if (!token || !sessions.count(*token)) return Reply::error(401, "unauthorized");
            }
            if (!it->mediaTypes.empty() &&
                std::find(it->mediaTypes.begin(), it->mediaTypes.end(), request.mediaType()) == it->mediaTypes.end())
                return Reply::error(400, "bad_content_type");
            handler = it->handler;
        }
        return handler ? handler(request) : Reply::json(200, "{}");
    }

    void handle(const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.method = in.method;
        request.path = in.path;
        if (auto q = in.target.find('?'); q != std::string::npos) request.query = in.target.substr(q + 1);
        for (const auto& [name, value] : in.headers)
            request.headers.emplace_back(sameName(name, kHeldContentType) ? "Content-Type" : name, value);
        request.body = in.body;
        request.receivedAt = std::chrono::steady_clock::now();
        std::size_t entry = 0;
        {
            std::lock_guard lock(mutex);
            entry = log.size();
            log.push_back(request);
        }
        changed.notify_all();

        Reply reply;
        auto script = takeScript(request.method, request.path);
        bool waited = false;
        if (script && script->delaySeconds > 0) {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::duration<double>(script->delaySeconds), [this] { return stopping; });
            waited = true;
        }
        {
            std::unique_lock lock(mutex);
            auto isHeld = [&] {
                return std::find(held.begin(), held.end(), std::pair{request.method, request.path}) != held.end();
            };
            if (isHeld()) {
                changed.wait(lock, [&] { return stopping || !isHeld(); });
                waited = true;
            }
        }
        if (script && script->dropConnection) {
            dropConnection(in.local_port, in.remote_port);
            return;
        }
        // A client that went away while its request waited here never sees the answer.
        if (waited && clientGone(in.local_port, in.remote_port)) return;
        if (script && script->status)
            reply = Reply{*script->status, script->body, "application/json", script->headers};
        else
            reply = route(request);
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers) out.set_header(name, value);
        if (script && script->status && script->dripSeconds > 0 && !reply.body.empty())
            return drip(out, reply, script->dripSeconds, entry);
        answered(entry, reply.status);
        out.set_content(reply.body, reply.contentType);
    }

    void answered(std::size_t entry, int status) {
        {
            std::lock_guard lock(mutex);
            if (!log[entry].answered) ++answers[{log[entry].path, status}];
            log[entry].answered = status;
        }
        changed.notify_all();
    }

    /// The head at once, then the body a byte every `pause` seconds, until it is all out (only then is the
    /// request answered), the client has gone or the service stops.
    void drip(httplib::Response& out, const Reply& reply, double pause, std::size_t entry) {
        auto body = std::make_shared<std::string>(reply.body);
        const int status = reply.status;
        out.set_content_provider(
            body->size(), reply.contentType,
            [this, body, pause, entry, status](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset > 0) {
                    std::unique_lock lock(mutex);
                    if (changed.wait_for(lock, std::chrono::duration<double>(pause), [this] { return stopping; }))
                        return false;
                }
                if (!sink.write(body->data() + offset, 1)) return false;
                if (offset + 1 == body->size()) answered(entry, status);
                return true;
            });
    }
};

FakeWebService::FakeWebService() : impl_(std::make_unique<Impl>()) {
    auto* impl = impl_.get();
    auto handler = [impl](const httplib::Request& in, httplib::Response& out) { impl->handle(in, out); };
    impl->server.set_pre_routing_handler([](const httplib::Request& in, httplib::Response&) {
        if (in.get_header_value("Content-Type").rfind("multipart/form-data", 0) == 0) {
            auto& request = const_cast<httplib::Request&>(in);  // the server's own, non-const request
            auto value = request.get_header_value("Content-Type");
            request.headers.erase("Content-Type");
            request.headers.emplace(kHeldContentType, value);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    impl->server.Get(".*", handler);
    impl->server.Post(".*", handler);
    impl->server.Put(".*", handler);
    impl->server.Patch(".*", handler);
    impl->server.Delete(".*", handler);
    impl->server.Options(".*", handler);
}

FakeWebService::~FakeWebService() { stop(); }

bool FakeWebService::start(int port) {
    if (impl_->thread.joinable()) return true;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = false;
    }
    if (port == 0) {
        impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    } else {
        impl_->port = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (impl_->port <= 0) return false;
    // Bound and listening: connections wait in the backlog until the accept loop runs.
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    // The server ignores a stop that comes before its accept loop runs, which would then never end: wait
    // for the loop (briefly, real time).
    for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void FakeWebService::stop() {
    if (!impl_->thread.joinable()) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->changed.notify_all();
    impl_->server.stop();
    impl_->thread.join();
}

int FakeWebService::port() const { return impl_->port; }

std::string FakeWebService::baseURL() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

void FakeWebService::addRoute(Route route) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes.push_back(std::move(route));
}

void FakeWebService::addStandardRoutes() {
    // The routes of the account, alert, check-in and vault clients join here as those clients are built.
    addAccountRoutes(*this);
    addWatchRoutes(*this);
    addVaultRoutes(*this);
    addAlertRoutes(*this);
}

void FakeWebService::addSession(std::string token, std::string email) {
    std::lock_guard lock(impl_->mutex);
    impl_->sessions[std::move(token)] = std::move(email);
}

void FakeWebService::removeSession(std::string_view token) {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->sessions.find(token); it != impl_->sessions.end()) impl_->sessions.erase(it);
}

bool FakeWebService::hasSession(std::string_view token) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sessions.find(token) != impl_->sessions.end();
}

void FakeWebService::script(std::string method, std::string path, Script script) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.push_back({{std::move(method), std::move(path)}, std::move(script)});
}

void FakeWebService::clearScripts() {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts.clear();
}

void FakeWebService::hold(std::string method, std::string path) {
    std::lock_guard lock(impl_->mutex);
    impl_->held.emplace_back(std::move(method), std::move(path));
}

void FakeWebService::release(std::string_view method, std::string_view path) {
    {
        std::lock_guard lock(impl_->mutex);
        std::erase_if(impl_->held, [&](const auto& route) { return route.first == method && route.second == path; });
    }
    impl_->changed.notify_all();
}

std::vector<FakeWebService::Request> FakeWebService::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::vector<FakeWebService::Request> FakeWebService::requests(std::string_view path) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<Request> matching;
    for (const auto& r : impl_->log)
        if (r.path == path) matching.push_back(r);
    return matching;
}

bool FakeWebService::waitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] {
        return static_cast<std::size_t>(std::count_if(impl_->log.begin(), impl_->log.end(),
                                                      [&](const Request& r) { return r.path == path; })) >= count;
    });
}

std::size_t FakeWebService::answeredCount(std::string_view path, int status) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->answers.find(std::pair{std::string(path), status});
    return it == impl_->answers.end() ? 0 : it->second;
}

}  // namespace testsupport
