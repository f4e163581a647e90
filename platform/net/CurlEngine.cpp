#include "platform/net/CurlEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/foundation/Files.h"
#include "platform/net/CurlErrorMap.h"
#include "platform/net/CurlLibrary.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

bool isToken(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

bool isFieldValue(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isLoopback(const std::string& host) {
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]" || host == "::1";
}

// An explicit default port is the same origin as none.
int portOf(const URL& url) { return url.port().value_or(url.scheme() == "https" ? 443 : 80); }

bool sameOrigin(const URL& a, const URL& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && portOf(a) == portOf(b);
}

SteadyClock::duration seconds(double s) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

}  // namespace

struct CurlEngine::Transfer {
    std::uint64_t id = 0;
    Job job;
    Done done;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    int fd = -1;
    curl_off_t bodySize = -1;  // none to send
    std::size_t bodyOffset = 0;
    int redirects = 0;  // followed so far
    bool loopback = false;
    bool tooLong = false;  // the answer's body went past maxBodyBytes
    URLResult result;      // the body as it arrives
    HTTPHeaders responseHeaders;
    SteadyClock::time_point started;
    SteadyClock::time_point lastActivity;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl::fn().curl_easy_cleanup(easy);
        if (headerList) curl::fn().curl_slist_free_all(headerList);
        if (fd >= 0) ::close(fd);
    }

    SteadyClock::time_point deadline() const {
        return std::min(lastActivity + seconds(job.idleTimeout), started + seconds(job.totalTimeout));
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        t->lastActivity = SteadyClock::now();
        const std::size_t n = size * count;
        if (n > maxBodyBytes - t->result.data.size()) {
            t->tooLong = true;
            return 0;  // less than given: libcurl ends the transfer
        }
        t->result.data.insert(t->result.data.end(), data, data + n);
        return n;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        t->lastActivity = SteadyClock::now();
        std::string_view line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.rfind("HTTP/", 0) == 0) {
            t->responseHeaders = HTTPHeaders();  // a new answer: an interim one or a redirect came before
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            auto value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            t->responseHeaders.add(line.substr(0, colon), value);
        }
        return size * count;
    }

    static std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        t->lastActivity = SteadyClock::now();
        std::size_t room = size * count;
        if (t->job.body) {
            std::size_t n = std::min(room, t->job.body->size() - t->bodyOffset);
            std::memcpy(buffer, t->job.body->data() + t->bodyOffset, n);
            t->bodyOffset += n;
            return n;
        }
        for (;;) {
            ssize_t n = ::read(t->fd, buffer, room);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) return CURL_READFUNC_ABORT;
        }
    }

    /// Opens the file the body is read from, or measures the body in memory (bodySize); the error of a
    /// file that cannot be sent.
    std::optional<URLError> openBody() {
        if (job.file) {
            fd = ::open(job.file->c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (fd < 0) return urlErrorForFile(errno);
            if (::fstat(fd, &st) != 0) return urlErrorForFile(errno);
            if (S_ISDIR(st.st_mode)) return urlErrorForFile(EISDIR);
            // Nothing the program uploads comes near the bound: a file past it (a sparse one claims any
            // size for no disk space) is not sent at all.
            if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxMediaFileBytes)
                return urlErrorForFile(EFBIG);
            bodySize = st.st_size;
            job.body.reset();
        } else if (job.body) {
            bodySize = static_cast<curl_off_t>(job.body->size());
        }
        return std::nullopt;
    }

    /// Where the transfer goes, how its peer is checked, and where its answer is written.
    void setConnection(const URL& url) {
        curl::fn().curl_easy_setopt(easy, CURLOPT_URL, url.absoluteString().c_str());
        curl::fn().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed here, not by libcurl (see followRedirect).
        curl::fn().curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl::fn().curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl::fn().curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (job.anchorCertificates) {
            curl::fn().curl_easy_setopt(easy, CURLOPT_CAINFO, job.anchorCertificates->c_str());
            curl::fn().curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
        // A declared length over the limit is refused before the body comes; the write callback counts the rest.
        curl::fn().curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBodyBytes));
        curl::fn().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl::fn().curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl::fn().curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl::fn().curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl::fn().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl::fn().curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl::fn().curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl::fn().curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    }

    /// The request method, with the body (read by onRead) when there is one.
    void setMethod() {
        const std::string& method = job.method;
        if (bodySize >= 0) {
            curl::fn().curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl::fn().curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
            curl::fn().curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::onRead);
            curl::fn().curl_easy_setopt(easy, CURLOPT_READDATA, this);
            if (method != "POST") curl::fn().curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "GET") {
            curl::fn().curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl::fn().curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            curl::fn().curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl::fn().curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
            curl::fn().curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
        } else {
            curl::fn().curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    }

    void setHeaderFields() {
        // A field that could split the request (a line break in it) is not sent.
        for (const auto& [name, value] : job.headers.fields()) {
            if (!isToken(name) || !isFieldValue(value)) continue;
            std::string line = name;
            line += value.empty() ? ";" : ": ";
            line += value;
            headerList = curl::fn().curl_slist_append(headerList, line.c_str());
        }
        if (!job.headers.contains("Expect")) headerList = curl::fn().curl_slist_append(headerList, "Expect:");
        curl::fn().curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    }
};

CurlEngine::CurlEngine(double idleRelease) : idleRelease_(idleRelease), creator_(std::this_thread::get_id()) {}

CurlEngine::~CurlEngine() {
    stop();
    if (multi_) curl::fn().curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlEngine::startThread() {
    if (started_ || stopping_) return;
    started_ = true;
    // A thread that let libcurl go has ended, or is about to without touching the engine again, once libcurl is
    // closed: the new thread joins it before it loads libcurl again, so that whoever starts a transfer never
    // waits for that close.
    thread_ = std::thread([this, previous = std::move(thread_)]() mutable {
        if (previous.joinable()) previous.join();
        loadLibrary();
        run();
    });
}

void CurlEngine::loadLibrary() {
    // On the engine's thread: opening libcurl's chain of libraries takes a while, and whoever handed the first
    // transfer over (the main actor, at start) does not wait for it. Commands queued meanwhile are taken as
    // the thread begins its loop.
    auto library = std::make_unique<curl::Use>();
    void* multi = library->ok() ? curl::fn().curl_multi_init() : nullptr;
    std::lock_guard lock(mutex_);
    library_ = std::move(library);
    multi_ = multi;
}

void CurlEngine::wake() {
    // Without libcurl the thread takes every command before it ends: nothing waits.
    if (multi_) curl::fn().curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlEngine::stop() {
    assert(!onEngineThread());
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake();
    }
    if (thread_.joinable()) thread_.join();
}

void CurlEngine::start(std::uint64_t id, Job job, Done done) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->job = std::move(job);
    t->done = std::move(done);
    std::lock_guard lock(mutex_);
    // libcurl is loaded, and the thread started, with the first transfer after none.
    startThread();
    commands_.push_back(Command{id, std::move(t)});
    wake();
}

void CurlEngine::cancel(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    if (!started_) return;  // no transfer is under way
    commands_.push_back(Command{id, nullptr});
    wake();
}

void CurlEngine::runWithoutLibrary() {
    std::unique_lock lock(mutex_);
    while (!stopping_ && !commands_.empty()) {
        std::vector<Command> commands;
        commands.swap(commands_);
        lock.unlock();
        for (auto& c : commands)
            if (c.start && c.start->done)
                c.start->done(URLResult{std::nullopt, {}, URLError{URLError::unknown, "libcurl is not installed"}});
        lock.lock();
    }
    // The next transfer tries to load libcurl again.
    started_ = false;
    library_.reset();
}

void CurlEngine::run() {
    // The main actor hands transfers over; it never waits here.
    assert(std::this_thread::get_id() != creator_);
    if (!multi_) return runWithoutLibrary();
    auto* multi = static_cast<CURLM*>(multi_);
    std::unique_ptr<curl::Use> idleLibrary;  // set when the thread ends for want of work
    auto idleSince = SteadyClock::now();
    for (;;) {
        std::vector<Command> commands;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            commands.swap(commands_);
            if (commands.empty() && active_.empty() && SteadyClock::now() - idleSince >= seconds(idleRelease_)) {
                // Nothing to do for a while: the thread ends and lets libcurl go; the next start() begins again.
                started_ = false;
                multi_ = nullptr;
                idleLibrary = std::move(library_);
                break;
            }
        }
        for (auto& c : commands) {
            if (c.start) {
                open(std::move(c.start));
                continue;
            }
            auto it = active_.find(c.id);
            if (it != active_.end()) finish(*it->second, URLError{URLError::cancelled, "cancelled"});
        }
        int running = 0;
        curl::fn().curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl::fn().curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl::fn().curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (t) finishWithCurl(*t, msg->data.result);
        }
        checkDeadlines();
        if (!active_.empty() || !commands.empty()) idleSince = SteadyClock::now();
        curl::fn().curl_multi_poll(multi, nullptr, 0, static_cast<int>(pollTimeoutMs(idleSince)), nullptr);
    }
    for (auto& [id, t] : active_) curl::fn().curl_multi_remove_handle(multi, t->easy);
    active_.clear();
    if (!idleLibrary) return;
    curl::fn().curl_multi_cleanup(multi);
    // Idle for idleRelease already: libcurl goes now, here, rather than on the main actor a while after.
    idleLibrary.reset();
    curl::library().closeNowIfUnused();
}

void CurlEngine::open(std::unique_ptr<Transfer> t) {
    // A followed redirect keeps the start of the first request: the whole limit holds for all of them.
    t->lastActivity = SteadyClock::now();
    if (t->started == SteadyClock::time_point{}) t->started = t->lastActivity;
    auto failNow = [&](URLError error) {
        auto done = std::move(t->done);
        done(URLResult{std::nullopt, {}, std::move(error)});
    };
    auto url = URL::parse(t->job.url);
    std::string scheme = url ? url->scheme() : "";
    if (!url || (scheme != "http" && scheme != "https"))
        return failNow(URLError{url ? URLError::unsupportedURL : URLError::badURL, "not an http or https URL"});
    if (!isToken(t->job.method)) return failNow(URLError{URLError::badURL, "not a request method"});
    t->loopback = isLoopback(url->host());
    if (auto unreadable = t->openBody()) return failNow(std::move(*unreadable));

    t->easy = curl::fn().curl_easy_init();
    if (!t->easy) return failNow(URLError{URLError::unknown, "libcurl could not make a transfer"});
    t->setConnection(*url);
    t->setMethod();
    t->setHeaderFields();

    auto id = t->id;
    curl::fn().curl_multi_add_handle(static_cast<CURLM*>(multi_), t->easy);
    active_[id] = std::move(t);
}

bool CurlEngine::followRedirect(Transfer& t) {
    long status = 0;
    curl::fn().curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
    char* location = nullptr;
    curl::fn().curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    auto from = URL::parse(t.job.url);
    auto to = URL::parse(location ? location : "");
    if (!from || !to) return false;
    if (from->scheme() == "https" && to->scheme() != "https") {
        finish(t, URLError{URLError::unsupportedURL, "a redirect from https to another scheme is not followed"});
        return true;
    }
    // Only to the same origin, and a request with a body only when it is sent again as it was (307, 308): a
    // redirect elsewhere, or one that would turn the request into a bodyless GET, is the answer as it came.
    const bool plainGet = (t.job.method == "GET" || t.job.method == "HEAD") && !t.job.body && !t.job.file;
    if (!sameOrigin(*from, *to) || (!plainGet && status != 307 && status != 308)) return false;
    if (t.redirects >= maxRedirects) {
        finish(t, URLError{URLError::httpTooManyRedirects, "too many redirects"});
        return true;
    }
    auto next = std::make_unique<Transfer>();
    next->id = t.id;
    next->job = t.job;
    next->job.url = to->absoluteString();
    next->done = std::move(t.done);
    next->redirects = t.redirects + 1;
    next->started = t.started;
    curl::fn().curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
    active_.erase(t.id);  // destroys t
    open(std::move(next));
    return true;
}

void CurlEngine::finishWithCurl(Transfer& t, int code) {
    if (code == CURLE_OK && followRedirect(t)) return;
    if (code == CURLE_OK) return finish(t, std::nullopt);
    if (t.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
        t.result.data.clear();
        return finish(t, URLError{URLError::dataLengthExceedsMaximum, "the answer is longer than 16 MiB"});
    }
    CurlFailure failure{static_cast<CURLcode>(code), 0, t.loopback, t.errorText};
    curl::fn().curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &failure.osErrno);
    finish(t, urlErrorForCurl(failure));
}

void CurlEngine::finish(Transfer& t, std::optional<URLError> error) {
    URLResult result;
    // A transfer cut short keeps the head of the answer when one had come.
    long status = 0;
    curl::fn().curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status > 0) {
        char* effective = nullptr;
        curl::fn().curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
        auto url = URL::parse(effective ? effective : "");
        if (!url) url = URL::parse(t.job.url);
        if (url) result.response = HTTPURLResponse{*url, static_cast<int>(status), t.responseHeaders};
    }
    result.error = std::move(error);
    if (!result.response && !result.error) result.error = URLError{URLError::badServerResponse, "no HTTP answer"};
    result.data = std::move(t.result.data);
    curl::fn().curl_multi_remove_handle(static_cast<CURLM*>(multi_), t.easy);
    auto done = std::move(t.done);
    active_.erase(t.id);  // destroys t
    if (done) done(std::move(result));
}

void CurlEngine::checkDeadlines() {
    auto now = SteadyClock::now();
    std::vector<Transfer*> late;
    for (auto& [id, t] : active_)
        if (t->deadline() <= now) late.push_back(t.get());
    for (Transfer* t : late) finish(*t, URLError{URLError::timedOut, "timed out"});
}

long CurlEngine::pollTimeoutMs(SteadyClock::time_point idleSince) {
    if (active_.empty()) {
        // Idle: a wake-up (a new job, a stop) ends the wait, or the time to let libcurl go.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idleSince + seconds(idleRelease_) -
                                                                          SteadyClock::now());
        return std::clamp(static_cast<long>(left.count()) + 1, 0L, 60'000L);
    }
    long curlMs = -1;
    curl::fn().curl_multi_timeout(static_cast<CURLM*>(multi_), &curlMs);
    long best = curlMs < 0 ? 1000 : std::min(curlMs, 1000L);
    auto now = SteadyClock::now();
    for (auto& [id, t] : active_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t->deadline() - now).count();
        best = std::min(best, std::max(0L, static_cast<long>(left) + 1));
    }
    return best;
}

}  // namespace platform
