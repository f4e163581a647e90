// The e-mail alert sender over a scripted transfer service on virtual time: what send starts, how each
// upload's end reaches the store, and what a relaunch finds and clears.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "Kestrane/alerts/AlertBody.h"
#include "Kestrane/alerts/AlertSender.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Logger.h"
#include "tests/support/FakeURLSession.h"
#include "tests/support/FakeVaultAccount.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {
namespace {

namespace fs = std::filesystem;
using platform::UUID;
using Answer = testsupport::FakeTransferService::Answer;

class AlertSenderTest : public testsupport::VirtualTimeTest {
public:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    std::shared_ptr<testsupport::FakeTransferService> net = std::make_shared<testsupport::FakeTransferService>();
    std::shared_ptr<testsupport::FakeVaultAccount> account = std::make_shared<testsupport::FakeVaultAccount>();
    platform::ScopedLogCapture log;
    std::optional<fs::path> temporary;
    std::shared_ptr<AlertSender> sender;
    std::vector<std::pair<UUID, AlertSenderResult>> results;
    bool queued = true;

    AlertSenderTest() {
        account->signIn("tok", "owner@example.com");
        defaults->setBool("alerts.on", true);
    }

    fs::path outbox() const { return dir / "outbox-alerts"; }

    std::shared_ptr<AlertSender> make() {
        AlertSender::Parts c;
        c.account = account;
        c.serviceURL = platform::URL::parse("https://service.test/");
        c.defaults = defaults;
        c.deviceName = [] { return std::string("Mac"); };
        c.timeZone = [] { return std::string("Europe/Berlin"); };
        c.folder = outbox();
        c.temporaryFolder = temporary;
        c.makeSession =
            [this](std::weak_ptr<platform::URLSessionDelegate> delegate) -> std::shared_ptr<platform::URLSession> {
            return net->makeSession(platform::URLSessionConfiguration::background("vestagon.alerts"), delegate);
        };
        sender = AlertSender::make(std::move(c));
        sender->onResult = [this](const UUID& id, AlertSenderResult r) { results.emplace_back(id, r); };
        sender->stillQueued = [this](const UUID&) { return queued; };
        rt.runUntilIdle();
        return sender;
    }

    static AlertFacts cameraOff(UUID id = UUID::random()) {
        AlertFacts f;
        f.eventID = id;
        f.unlockAt = platform::Date::fromSince1970(1740821405);
        f.reason = "camera_denied";
        f.kind = "CAMERA_OFF";
        return f;
    }

    std::vector<std::string> bodies(const fs::path& folder) const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    /// A body file of `hoursOld` hours in `folder`.
    fs::path bodyFile(const fs::path& folder, const std::string& name, double hoursOld) {
        (void)platform::makeFolder(folder);
        fs::path path = folder / name;
        EXPECT_TRUE(platform::writeFileAtomically(path, "--" + makeAlertBoundary() + "\r\n"));
        const double when = platform::Date::now().since1970() - hoursOld * 3600;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    }
    /// An upload that an earlier run of the program started, still on its way.
    void earlierUpload(const UUID& id, const fs::path& body) {
        auto earlier = net->makeSession(platform::URLSessionConfiguration::background("vestagon.alerts"));
        auto task = earlier->uploadTask(
            platform::URLRequest(platform::URL::parse("https://service.test/api/alert").value()), body);
        task->setTaskDescription(alertTaskDescription(id, body));
        task->resume();
        rt.runUntilIdle();
        net->relaunch();
    }
    std::size_t logged(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& m : log.messages("watch")) n += m.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::set<UUID> onTheirWay() {
        auto got = runTask(
            [s = sender]() -> platform::Async<std::set<UUID>> { co_return co_await s->uploadsOnTheirWay(); });
        return got.value_or(std::set<UUID>{});
    }
};

TEST_F(AlertSenderTest, SendIsRefusedWithoutAlertsAccountTokenOrSomethingToSay) {
    struct Case {
        const char* name;
        std::function<void(AlertSenderTest&, AlertFacts&)> change;
    };
    const Case cases[] = {
        {"alerts switched off", [](AlertSenderTest& t, AlertFacts&) { t.sender->setWantsAlerts(false); }},
        {"signed out", [](AlertSenderTest& t, AlertFacts&) { t.account->signOut(); }},
        {"account deletion under way", [](AlertSenderTest& t, AlertFacts&) { t.account->deleting = true; }},
        {"neither photo nor reason", [](AlertSenderTest&, AlertFacts& f) { f.reason.reset(); }},
    };
    for (const auto& c : cases) {
        account->signIn("tok", "owner@example.com");
        account->deleting = false;
        make();
        sender->setWantsAlerts(true);
        AlertFacts facts = cameraOff();
        c.change(*this, facts);
        EXPECT_FALSE(sender->send(facts)) << c.name;
        rt.runUntilIdle();
        EXPECT_TRUE(bodies(outbox()).empty()) << c.name;
        EXPECT_TRUE(net->sent().empty()) << c.name;
    }
}

TEST_F(AlertSenderTest, ACameraOffAlertIsUploadedFromItsBodyFileAndReported) {
    make();
    const UUID id = UUID::random();
    net->answer("/api/alert", {.status = 200, .hold = true});
    ASSERT_TRUE(sender->send(cameraOff(id)));
    rt.runUntilIdle();

    auto names = bodies(outbox());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(isAlertBodyName(names[0]));
    const fs::path body = outbox() / names[0];
    struct stat info {};
    ASSERT_EQ(stat(body.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(net->sent().size(), 1u);
    const auto& sent = net->sent()[0];
    EXPECT_EQ(sent.session, "vestagon.alerts");
    EXPECT_EQ(sent.request.url.absoluteString(), "https://service.test/api/alert");
    EXPECT_EQ(sent.request.value("X-Vestagon-Alert"), id.uuidString());
    EXPECT_EQ(sent.request.value("Content-Type"), "multipart/form-data; boundary=" + readBoundary(body).value_or("?"));
    EXPECT_EQ(sent.taskDescription, alertTaskDescription(id, body));
    EXPECT_EQ(sent.body, platform::readFile(body).data.value_or(platform::Data{}));
    EXPECT_EQ(sender->started().count(names[0]), 1u);
    EXPECT_EQ(onTheirWay(), std::set<UUID>{id});

    net->release();
    rt.runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::pair<UUID, AlertSenderResult>>{{id, AlertSenderResult::delivered}}));
    EXPECT_TRUE(bodies(outbox()).empty());
    EXPECT_TRUE(sender->started().empty());
    EXPECT_TRUE(onTheirWay().empty());
}

TEST_F(AlertSenderTest, AnAlertWhoseBodyCannotBeWrittenGoesFromMemoryAndIsReported) {
    make();
    // Nothing can be written into the outbox: a file stands in its place (the tests run as root).
    std::filesystem::remove_all(outbox());
    ASSERT_TRUE(platform::writeFileAtomically(outbox(), std::string_view("not a folder")));
    const UUID id = UUID::random();
    net->answer("/api/alert", {.status = 200});
    ASSERT_TRUE(sender->send(cameraOff(id)));
    ASSERT_TRUE(sender->send(cameraOff(id)));
    rt.runUntilIdle();
    ASSERT_EQ(net->sent().size(), 2u);
    const auto& sent = net->sent()[0];
    EXPECT_EQ(sent.session, "vestagon.alerts");
    EXPECT_FALSE(sent.file);
    EXPECT_EQ(sent.request.value("X-Vestagon-Alert"), id.uuidString());
    EXPECT_NE(platform::stringFrom(sent.body).find("Content-Disposition: form-data"), std::string::npos);
    EXPECT_EQ(results, (std::vector<std::pair<UUID, AlertSenderResult>>{{id, AlertSenderResult::delivered},
                                                                        {id, AlertSenderResult::delivered}}));
    EXPECT_EQ(logged("alerts go from memory"), 1u) << "said once";
}

TEST_F(AlertSenderTest, TwoSendsForOneEventAreTwoUploadsWithTwoResults) {
    make();
    const UUID id = UUID::random();
    net->answer("/api/alert", {.status = 200, .hold = true});
    ASSERT_TRUE(sender->send(cameraOff(id)));
    ASSERT_TRUE(sender->send(cameraOff(id)));
    rt.runUntilIdle();
    EXPECT_EQ(bodies(outbox()).size(), 2u);
    ASSERT_EQ(net->sent().size(), 2u);
    EXPECT_NE(net->sent()[0].body, net->sent()[1].body);  // boundaries differ
    EXPECT_EQ(net->sent()[1].request.value("X-Vestagon-Alert"), id.uuidString());
    EXPECT_EQ(sender->started().size(), 2u);
    net->release();
    rt.runUntilIdle();
    EXPECT_EQ(results.size(), 2u);
    EXPECT_TRUE(bodies(outbox()).empty());
}

TEST_F(AlertSenderTest, AnswersMapToResults) {
    struct Case {
        const char* name;
        Answer answer;
        AlertSenderResult expected;
    };
    const Case cases[] = {
        {"200", {.status = 200}, AlertSenderResult::delivered},
        {"201", {.status = 201}, AlertSenderResult::retryLater},
        {"204", {.status = 204}, AlertSenderResult::retryLater},
        {"400", {.status = 400}, AlertSenderResult::rejected},
        {"401", {.status = 401}, AlertSenderResult::rejected},
        {"403", {.status = 403}, AlertSenderResult::rejected},
        {"413", {.status = 413}, AlertSenderResult::rejected},
        {"500", {.status = 500}, AlertSenderResult::retryLater},
        {"time-out", {.error = platform::URLError::timedOut}, AlertSenderResult::retryLater},
        {"a 200 status line, then the connection lost",
         {.error = platform::URLError::networkConnectionLost, .brokeOffAfterStatus = true},
         AlertSenderResult::retryLater},
    };
    make();
    for (const auto& c : cases) {
        results.clear();
        net->clearAnswers();
        net->answer("/api/alert", c.answer);
        ASSERT_TRUE(sender->send(cameraOff())) << c.name;
        rt.runUntilIdle();
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0].second, c.expected) << c.name;
    }
    EXPECT_EQ(logged("alert upload: no answer, NSURLErrorDomain -1001"), 1u);
    EXPECT_EQ(logged("alert upload: no answer, NSURLErrorDomain -1005"), 1u) << "the log says what the record says";
    EXPECT_TRUE(bodies(outbox()).empty());
}

TEST_F(AlertSenderTest, LaunchClearsDayOldBodiesThatNoUploadNeeds) {
    const UUID running = UUID::random();
    const fs::path kept = bodyFile(outbox(), "alert-" + UUID::random().uuidString() + ".multipart", 25);
    net->answer("/api/alert", {.hold = true});
    earlierUpload(running, kept);
    const fs::path old = bodyFile(outbox(), "alert-" + UUID::random().uuidString() + ".multipart", 25);
    const fs::path young = bodyFile(outbox(), "alert-" + UUID::random().uuidString() + ".multipart", 23);
    const fs::path foreign = bodyFile(outbox(), "alert-not-a-uuid.multipart", 25);

    make();
    EXPECT_TRUE(fs::exists(kept));     // its upload is still listed
    EXPECT_FALSE(fs::exists(old));     // no task, 25 hours
    EXPECT_TRUE(fs::exists(young));    // no task, 23 hours: a later launch
    EXPECT_TRUE(fs::exists(foreign));  // not a body name

    // After the relaunch the earlier run's upload is on its way although this process started nothing.
    EXPECT_TRUE(sender->started().empty());
    EXPECT_EQ(onTheirWay(), std::set<UUID>{running});
    net->release();
    rt.runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::pair<UUID, AlertSenderResult>>{{running, AlertSenderResult::delivered}}));
    EXPECT_FALSE(fs::exists(kept));
}

TEST_F(AlertSenderTest, AnEarlierBuildsBodyIsCopiedAndSentAgainOnlyAfterAResendableError) {
    temporary = dir / "tmp";
    struct Case {
        const char* name;
        int error;
        bool stillWanted;
        bool sentAgain;
    };
    const Case cases[] = {
        {"not connected: sent again from its copy", platform::URLError::notConnectedToInternet, true, true},
        {"timed out: the copy removed and reported", platform::URLError::timedOut, true, false},
        {"no longer queued: reported", platform::URLError::notConnectedToInternet, false, false},
    };
    for (const auto& c : cases) {
        net = std::make_shared<testsupport::FakeTransferService>();
        results.clear();
        queued = c.stillWanted;
        const UUID id = UUID::random();
        const std::string name = "alert-" + UUID::random().uuidString() + ".multipart";
        const fs::path body = bodyFile(*temporary, name, 1);
        net->answer("/api/alert", {.hold = true});
        earlierUpload(id, body);
        log.sink().clear();

        make();
        EXPECT_TRUE(fs::exists(outbox() / name)) << c.name;
        EXPECT_EQ(logged("alert uploads: 1 bodies copied out of the temporary folder, 0 not"), 1u) << c.name;
        EXPECT_TRUE(fs::exists(body)) << c.name;  // the running upload still reads it

        net->clearAnswers();
        net->answer("/api/alert", {.status = 200, .hold = true});
        net->release(std::nullopt, Answer{.error = c.error});
        rt.runUntilIdle();
        EXPECT_FALSE(fs::exists(body)) << c.name;
        if (c.sentAgain) {
            EXPECT_TRUE(results.empty()) << c.name;
            EXPECT_EQ(logged("sent again from its copy"), 1u) << c.name;
            ASSERT_EQ(net->sent().size(), 2u) << c.name;
            EXPECT_EQ(net->sent()[1].request.value("Content-Type"),
                      "multipart/form-data; boundary=" + readBoundary(outbox() / name).value_or("?"));
            EXPECT_EQ(net->sent()[1].request.value("Authorization"), "Bearer tok");
            net->release();
            rt.runUntilIdle();
            EXPECT_EQ(results, (std::vector<std::pair<UUID, AlertSenderResult>>{{id, AlertSenderResult::delivered}}));
        } else {
            EXPECT_EQ(logged("isn't sent again, its copy removed"), 1u) << c.name;
            EXPECT_EQ(results, (std::vector<std::pair<UUID, AlertSenderResult>>{{id, AlertSenderResult::retryLater}}));
        }
        EXPECT_FALSE(fs::exists(outbox() / name)) << c.name;
        fs::remove_all(*temporary);
    }
}

TEST_F(AlertSenderTest, ABodyPathOutsideTheOutboxIsLeftAlone) {
    const UUID id = UUID::random();
    const fs::path elsewhere = bodyFile(dir / "elsewhere", "alert-" + UUID::random().uuidString() + ".multipart", 30);
    const fs::path plain = bodyFile(outbox(), "notes.txt", 1);
    net->answer("/api/alert", {.hold = true});
    earlierUpload(id, elsewhere);
    make();
    auto task = std::make_shared<platform::URLSessionTask>(
        1, platform::URLRequest(platform::URL::parse("https://x.test/").value()),
        std::weak_ptr<platform::URLSessionTaskHost>());
    task->setTaskDescription(alertTaskDescription(id, plain));
    net->release();
    rt.runUntilIdle();
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_EQ(results.size(), 1u);  // still reported
    EXPECT_EQ(logged("left alone"), 1u);
    sender->urlSessionTaskDidComplete(*net->makeSession(platform::URLSessionConfiguration::ephemeral()), *task,
                                      std::nullopt);
    EXPECT_TRUE(fs::exists(plain));
    EXPECT_EQ(logged("left alone"), 2u);
}

TEST_F(AlertSenderTest, TheSwitchAndTheAccountDecideWhetherAlertsGo) {
    defaults->setBool("alerts.on", false);
    make();
    EXPECT_FALSE(sender->canSendAlerts());
    EXPECT_FALSE(sender->alertsWillSend());
    std::vector<bool> seen;
    auto watch = sender->wantsAlerts.publisher().sink([&](bool on) { seen.push_back(on); });
    sender->setWantsAlerts(true);
    EXPECT_TRUE(defaults->boolForKey("alerts.on"));
    EXPECT_TRUE(sender->canSendAlerts());
    account->signOut();
    account->unreadable = true;
    EXPECT_FALSE(sender->canSendAlerts());
    EXPECT_TRUE(sender->alertsWillSend());  // the session comes back once the keychain opens
    sender->alertsOff();
    EXPECT_FALSE(defaults->boolForKey("alerts.on"));
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(AlertSender::cleanField(std::string("  a\tb\nc ")), "a b c");
    EXPECT_EQ(AlertSender::cleanField(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vestagon
