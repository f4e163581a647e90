// What the live session refuses to send or to take: split header fields, schemes other than http and https,
// a redirect from https to http, peers whose certificate is not trusted, answers longer than 16 MiB, and
// background transfers that can no longer be sent for their account or in their time.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "platform/foundation/Files.h"
#include "platform/net/CurlEngine.h"
#include "platform/net/LiveURLSession.h"
#include "platform/runtime/VirtualRuntime.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/TempDir.h"

namespace {

using platform::URLError;
using platform::URLRequest;
using platform::URLResult;
using testsupport::FakeWebService;
namespace fs = std::filesystem;

/// A self-signed certificate for 127.0.0.1 (no other name) and its key, as PEM files.
struct Certificate {
    fs::path cert;
    fs::path key;
};

Certificate makeSelfSigned(const fs::path& folder) {
    Certificate out{folder / "cert.pem", folder / "key.pem"};
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 4242);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("vestagon test"), -1,
                               -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {{NID_subject_alt_name, "IP:127.0.0.1"},
                                                      {NID_basic_constraints, "critical,CA:TRUE"},
                                                      {NID_key_usage, "critical,digitalSignature,keyCertSign"}};
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(x, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(x, key, EVP_sha256());
    FILE* certFile = std::fopen(out.cert.c_str(), "w");
    PEM_write_X509(certFile, x);
    std::fclose(certFile);
    FILE* keyFile = std::fopen(out.key.c_str(), "w");
    PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(keyFile);
    X509_free(x);
    EVP_PKEY_free(key);
    return out;
}

/// An httplib server on 127.0.0.1 at a free port, on a thread of its own until the object ends.
class Loopback {
public:
    explicit Loopback(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {}
    ~Loopback() {
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }
    httplib::Server& server() { return *server_; }
    bool start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int i = 0; i < 500 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server_->is_running();
    }
    int port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

/// Sends `count` bytes in chunks, without a declared length.
void streamBytes(httplib::Response& res, std::size_t count) {
    res.set_chunked_content_provider("application/octet-stream", [count](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= count) {
            sink.done();
            return true;
        }
        std::string chunk(std::min<std::size_t>(64 * 1024, count - offset), 'z');
        return sink.write(chunk.data(), chunk.size());
    });
}

class LiveURLSessionSafetyTest : public ::testing::Test {
protected:
    platform::VirtualRuntime rt;
    testsupport::TempDir home;
    testsupport::ScopedEnv data{"XDG_DATA_HOME", (home.path() / "data").string()};
    FakeWebService service;

    void SetUp() override { ASSERT_TRUE(service.start()); }
    void TearDown() override { platform::URLSession::setTokenProvider(nullptr); }

    URLRequest get(const std::string& url) { return URLRequest(*platform::URL::parse(url)); }

    /// Sends on a data task of a fresh session and turns the loop until its completion came.
    URLResult send(URLRequest request, platform::URLSessionConfiguration config = {}) {
        auto session = platform::LiveURLSession::make(std::move(config));
        std::optional<URLResult> result;
        session->dataTask(std::move(request), [&](const URLResult& r) { result = r; })->resume();
        rt.runUntilIdle();
        EXPECT_TRUE(result) << "no completion";
        return result.value_or(URLResult{});
    }

    static int errorOf(const URLResult& r) { return r.error ? r.error->code : 0; }
};

TEST_F(LiveURLSessionSafetyTest, AHeaderFieldThatWouldSplitTheRequestIsNotSent) {
    service.addRoute({"GET", "/api/test/headers", false, {}, [](const FakeWebService::Request&) {
                          return FakeWebService::Reply::json(200, "{}");
                      }});
    auto request = get(service.baseURL() + "api/test/headers");
    request.setValue("kept", "X-Kept");
    request.setValue("a\r\nX-Injected: yes", "X-Split");
    request.setValue("b\nX-Injected-Too: yes", "X-Newline");
    request.setValue("c", "X-Bad Name");
    request.setValue("d", "X-Colon:");
    EXPECT_EQ(send(request).statusCode(), 200);

    auto seen = service.requests("/api/test/headers");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("X-Kept"), "kept");
    for (const char* name : {"X-Split", "X-Injected", "X-Newline", "X-Injected-Too", "X-Bad Name", "X-Bad", "X-Colon"})
        EXPECT_FALSE(seen[0].header(name)) << name;
}

TEST_F(LiveURLSessionSafetyTest, OnlyHttpAndHttpsAreSpoken) {
    const std::string hostPort = "127.0.0.1:" + std::to_string(service.port());
    const std::string urls[] = {"ftp://" + hostPort + "/x", "file:///etc/passwd", "gopher://" + hostPort + "/x",
                                "dict://" + hostPort + "/x"};
    for (const auto& url : urls) {
        auto result = send(get(url));
        EXPECT_EQ(errorOf(result), URLError::unsupportedURL) << url;
        EXPECT_EQ(result.statusCode(), 0) << url;
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LiveURLSessionSafetyTest, AnAnswerLongerThan16MiBEndsItsTaskWithAnError) {
    constexpr std::size_t limit = platform::CurlEngine::maxBodyBytes;
    ASSERT_EQ(limit, 16u * 1024 * 1024);
    service.addRoute(
        {"GET", "/api/test/big", false, {}, [](const FakeWebService::Request&) {
             return FakeWebService::Reply{200, std::string(17 * 1024 * 1024, 'x'), "application/octet-stream"};
         }});
    service.addRoute({"GET", "/api/test/full", false, {}, [limit](const FakeWebService::Request&) {
                          return FakeWebService::Reply{200, std::string(limit, 'y'), "application/octet-stream"};
                      }});
    Loopback streaming(std::make_unique<httplib::Server>());
    streaming.server().Get("/stream",
                           [](const httplib::Request&, httplib::Response& res) { streamBytes(res, 17 * 1024 * 1024); });
    ASSERT_TRUE(streaming.start());

    struct Case {
        const char* name;
        std::string url;
        int error;
        std::size_t kept;
    };
    const Case cases[] = {
        {"17 MiB with its length declared", service.baseURL() + "api/test/big", URLError::dataLengthExceedsMaximum, 0},
        {"17 MiB in chunks, no length", "http://127.0.0.1:" + std::to_string(streaming.port()) + "/stream",
         URLError::dataLengthExceedsMaximum, 0},
        {"exactly 16 MiB", service.baseURL() + "api/test/full", 0, limit},
    };
    for (const auto& c : cases) {
        auto result = send(get(c.url));
        EXPECT_EQ(errorOf(result), c.error) << c.name;
        EXPECT_EQ(result.data.size(), c.kept) << c.name;
    }
}

TEST_F(LiveURLSessionSafetyTest, AnUploadFileClaimingGibibytesIsNotSent) {
    // 64 GiB that take no disk space, in place of a body the program wrote.
    const auto file = home.path() / "task-3.body";
    ASSERT_TRUE(platform::writeFileAtomically(file, std::string_view("x")));
    std::filesystem::resize_file(file, std::uintmax_t{64} << 30);
    auto session = platform::LiveURLSession::make({});
    auto request = URLRequest(*platform::URL::parse(service.baseURL() + "api/test/upload"));
    request.httpMethod = "POST";
    auto task = session->uploadTask(std::move(request), file);
    task->resume();
    rt.runUntilIdle();
    EXPECT_EQ(task->state(), platform::URLSessionTask::State::completed);
    ASSERT_TRUE(task->error());
    EXPECT_EQ(task->error()->code, URLError::cannotOpenFile);
    EXPECT_TRUE(service.requests("/api/test/upload").empty());
}

TEST_F(LiveURLSessionSafetyTest, TlsPeersAreVerifiedAndARedirectNeverLeavesHttps) {
    testsupport::TempDir keys;
    auto certificate = makeSelfSigned(keys.path());
    std::atomic<int> landed{0};
    Loopback plain(std::make_unique<httplib::Server>());
    plain.server().Get("/landing", [&](const httplib::Request&, httplib::Response& res) {
        ++landed;
        res.set_content("landed in the clear", "text/plain");
    });
    ASSERT_TRUE(plain.start());
    Loopback secure(std::make_unique<httplib::SSLServer>(certificate.cert.c_str(), certificate.key.c_str()));
    ASSERT_TRUE(secure.server().is_valid());
    const std::string plainURL = "http://127.0.0.1:" + std::to_string(plain.port());
    int securePort = 0;
    secure.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello over TLS", "text/plain");
    });
    secure.server().Get(
        "/to-http", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plainURL + "/landing"); });
    secure.server().Get("/to-https", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("https://127.0.0.1:" + std::to_string(securePort) + "/hello");
    });
    ASSERT_TRUE(secure.start());
    securePort = secure.port();
    const std::string secureURL = "https://127.0.0.1:" + std::to_string(securePort);

    auto trusting = platform::URLSessionConfiguration::ephemeral();
    trusting.anchorCertificates = certificate.cert;
    struct Case {
        const char* name;
        std::string url;
        bool trusted;
        int status;
        int error;
        std::string body;
    };
    const Case cases[] = {
        {"the system's roots don't know it", secureURL + "/hello", false, 0, URLError::serverCertificateUntrusted, ""},
        {"its own root", secureURL + "/hello", true, 200, 0, "hello over TLS"},
        {"a name the certificate doesn't carry", "https://localhost:" + std::to_string(securePort) + "/hello", true, 0,
         URLError::serverCertificateUntrusted, ""},
        {"a redirect within https", secureURL + "/to-https", true, 200, 0, "hello over TLS"},
        {"a redirect to http", secureURL + "/to-http", true, 302, URLError::unsupportedURL, ""},
    };
    for (const auto& c : cases) {
        auto result = send(get(c.url), c.trusted ? trusting : platform::URLSessionConfiguration::ephemeral());
        EXPECT_EQ(errorOf(result), c.error) << c.name << ": " << (result.error ? result.error->message : "");
        EXPECT_EQ(result.statusCode(), c.status) << c.name;
        if (!c.body.empty()) {
            EXPECT_EQ(platform::stringFrom(result.data), c.body) << c.name;
        }
    }
    EXPECT_EQ(landed.load(), 0) << "followed a redirect from https to http";
}

// A service that answers with a redirect elsewhere must not have its request counted as delivered: the POST
// would arrive at the other host as a bodyless GET, and that host's 200 would pass for the origin's.
TEST_F(LiveURLSessionSafetyTest, ARedirectIsFollowedOnlyWithinTheOriginAndNeverDropsTheBody) {
    std::atomic<int> elsewhere{0};
    Loopback other(std::make_unique<httplib::Server>());
    other.server().set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
        ++elsewhere;
        res.set_content("taken elsewhere", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    ASSERT_TRUE(other.start());
    const std::string otherURL = "http://127.0.0.1:" + std::to_string(other.port());
    Loopback origin(std::make_unique<httplib::Server>());
    int originPort = 0;
    auto redirect = [&](const std::string& from, int status, std::function<std::string()> to) {
        auto handler = [status, to](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(to(), status);
        };
        origin.server().Post(from, handler);
        origin.server().Get(from, handler);
    };
    auto here = [&](const std::string& path) {
        return [&originPort, path] { return "http://127.0.0.1:" + std::to_string(originPort) + path; };
    };
    redirect("/to-other", 302, [&] { return otherURL + "/api/alert"; });
    redirect("/to-other-307", 307, [&] { return otherURL + "/api/alert"; });
    redirect("/same-302", 302, here("/echo"));
    redirect("/same-307", 307, here("/echo"));
    redirect("/loop", 307, here("/loop"));
    origin.server().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("got " + req.body, "text/plain");
    });
    origin.server().Get(
        "/echo", [](const httplib::Request&, httplib::Response& res) { res.set_content("got nothing", "text/plain"); });
    ASSERT_TRUE(origin.start());
    originPort = origin.port();
    const std::string originURL = "http://127.0.0.1:" + std::to_string(originPort);

    struct Case {
        const char* name;
        const char* method;
        const char* path;
        int status;
        int error;
        std::string body;
    };
    const Case cases[] = {
        {"a POST sent to another host", "POST", "/to-other", 302, 0, ""},
        {"a POST sent to another host, body and all", "POST", "/to-other-307", 307, 0, ""},
        {"a GET sent to another host", "GET", "/to-other", 302, 0, ""},
        {"a POST turned into a GET within the origin", "POST", "/same-302", 302, 0, ""},
        {"a POST sent again whole within the origin", "POST", "/same-307", 200, 0, "got photos"},
        {"a GET within the origin", "GET", "/same-302", 200, 0, "got nothing"},
        {"a redirect without end", "GET", "/loop", 307, URLError::httpTooManyRedirects, ""},
    };
    for (const auto& c : cases) {
        auto request = get(originURL + c.path);
        request.httpMethod = c.method;
        if (std::string_view(c.method) == "POST") request.httpBody = platform::dataFrom("photos");
        auto result = send(std::move(request));
        EXPECT_EQ(result.statusCode(), c.status) << c.name;
        EXPECT_EQ(errorOf(result), c.error) << c.name;
        if (!c.body.empty()) {
            EXPECT_EQ(platform::stringFrom(result.data), c.body) << c.name;
        }
        ASSERT_TRUE(result.response) << c.name;
        EXPECT_EQ(result.response->url.absoluteString().rfind(originURL, 0), 0u)
            << c.name << ": answered by " << result.response->url.absoluteString();
    }
    EXPECT_EQ(elsewhere.load(), 0) << "a redirect off the origin was followed";
}

// An answer that trickles in a byte at a time never trips the idle limit; the request's whole limit ends it.
TEST_F(LiveURLSessionSafetyTest, AnAnswerThatTricklesEndsAtTheRequestsWholeLimit) {
    std::atomic<bool> closing{false};
    Loopback drip(std::make_unique<httplib::Server>());
    drip.server().Post("/api/alert", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [&](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return !closing && sink.write("{", 1);
        });
    });
    ASSERT_TRUE(drip.start());
    auto request = get("http://127.0.0.1:" + std::to_string(drip.port()) + "/api/alert");
    request.httpMethod = "POST";
    request.httpBody = platform::dataFrom("photos");
    request.timeoutInterval = 60;
    request.wholeTimeoutInterval = 1;
    auto started = std::chrono::steady_clock::now();
    auto result = send(std::move(request));
    closing = true;
    EXPECT_EQ(errorOf(result), URLError::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

class RelaunchTest : public LiveURLSessionSafetyTest {
protected:
    fs::path folder = home.path() / "data" / "Vestagon" / "transfers" / "vestagon.itest";

    /// A transfer journaled by an earlier run, under way when it stopped.
    void journaled(int id, const std::string& authorization, double created) {
        fs::create_directories(folder);
        std::ofstream(folder / ("task-" + std::to_string(id) + ".json"))
            << R"({"version":1,"id":)" << id << R"(,"method":"POST","url":")" << service.baseURL()
            << R"(api/test/echo","headers":[["Content-Type","application/json"]],"authorization":")" << authorization
            << R"(","created":)" << std::to_string(created) << R"(,"description":"task )" << id
            << R"(","state":"running"})";
    }

    struct Recorder final : platform::URLSessionDelegate {
        std::vector<std::pair<std::string, int>> completions;
        void urlSessionTaskDidComplete(platform::URLSession&, platform::URLSessionTask& task,
                                       const std::optional<URLError>& error) override {
            completions.emplace_back(task.taskDescription().value_or(""), error ? error->code : 0);
        }
    };
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    std::shared_ptr<platform::LiveURLSession> relaunch(double resourceLimit = 7 * 24 * 3600) {
        auto config = platform::URLSessionConfiguration::background("vestagon.itest");
        config.timeoutIntervalForResource = resourceLimit;
        auto session = platform::LiveURLSession::make(config, recorder);
        rt.runUntilIdle();
        return session;
    }
};

TEST_F(RelaunchTest, ABearerTransferWaitsForTheProviderAndEndsWithoutAToken) {
    const double now = platform::clockSeconds(platform::ClockKind::wall);
    journaled(1, "bearer", now - 60);
    platform::URLSession::setTokenProvider(nullptr);
    auto session = relaunch();
    EXPECT_TRUE(recorder->completions.empty()) << "ended before a provider was there";

    // The provider comes, but there is no signed-in account.
    platform::URLSession::setTokenProvider([] { return std::optional<std::string>(); });
    rt.runUntilIdle();
    ASSERT_EQ(recorder->completions.size(), 1u);
    EXPECT_EQ(recorder->completions[0], (std::pair<std::string, int>{"task 1", URLError::userAuthenticationRequired}));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(RelaunchTest, TransfersThatCanNoLongerBeSentEndWithTheirError) {
    const double now = platform::clockSeconds(platform::ClockKind::wall);
    journaled(1, "other", now - 10);     // credentials the journal never keeps
    journaled(2, "none", now - 3600);    // past the resource limit of one minute below
    journaled(3, "bearer", now - 3600);  // also past it: it doesn't wait for a provider
    platform::URLSession::setTokenProvider(nullptr);
    auto session = relaunch(60);
    std::map<std::string, int> ended(recorder->completions.begin(), recorder->completions.end());
    EXPECT_EQ(ended, (std::map<std::string, int>{{"task 1", URLError::userAuthenticationRequired},
                                                 {"task 2", URLError::timedOut},
                                                 {"task 3", URLError::timedOut}}));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(LiveURLSessionSafetyTest, ATransferUnderWayEndsAtTheResourceLimit) {
    service.addRoute({"GET", "/api/test/slow", false, {}, [](const FakeWebService::Request&) {
                          return FakeWebService::Reply::json(200, "{}");
                      }});
    service.script("GET", "/api/test/slow", {.delaySeconds = 5});
    auto config = platform::URLSessionConfiguration::ephemeral();
    config.timeoutIntervalForRequest = 60;
    config.timeoutIntervalForResource = 0.5;
    auto started = std::chrono::steady_clock::now();
    auto result = send(get(service.baseURL() + "api/test/slow"), config);
    EXPECT_EQ(errorOf(result), URLError::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(RelaunchTest, APlantedTaskNumberAtTheTopDoesNotWrapTheNextOnes) {
    const double now = platform::clockSeconds(platform::ClockKind::wall);
    journaled(7, "none", now - 10);
    fs::copy_file(folder / "task-7.json", folder / "task-18446744073709551615.json");
    fs::copy_file(folder / "task-7.json", folder / "task-18446744073709551615.body");
    platform::URLSession::setTokenProvider(nullptr);
    auto session = relaunch();
    auto task = session->dataTask(get(service.baseURL() + "api/test/echo"));
    EXPECT_EQ(task->taskIdentifier(), 8u) << "the planted number was taken as the highest";
}

}  // namespace
