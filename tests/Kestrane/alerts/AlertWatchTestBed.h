#pragma once
// A check-in watch over fakes on virtual time: a scripted transfer service, defaults in a per-test file,
// notice centres of its own, the system power fake and a per-test outbox folder.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Kestrane/alerts/AlertWatch.h"
#include "platform/foundation/Logger.h"
#include "tests/support/AlertWatchProbe.h"
#include "tests/support/FakeSystemPower.h"
#include "tests/support/FakeURLSession.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualTime.h"

namespace vestagon {

class AlertWatchTestBed : public testsupport::VirtualTimeTest {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "defaults.json");
    std::shared_ptr<testsupport::FakeTransferService> net = std::make_shared<testsupport::FakeTransferService>();
    platform::NoticeCenter workspace;
    platform::NoticeCenter app;
    testsupport::FakeSystemPower power;
    platform::ScopedLogCapture log;

    bool signedIn = true;
    std::optional<std::string> token = std::string("tok");
    bool unreadable = false;
    bool backstop = true;
    double jitter = 0.5;
    std::optional<platform::Json> mark;
    std::optional<bool> loginItem;
    bool withIdentifier = true;
    std::optional<std::filesystem::path> legacy;
    std::shared_ptr<AlertWatch> watch;

    AlertWatch::Parts parts() {
        AlertWatch::Parts c;
        c.account = {[this] { return signedIn; }, [this] { return token; }, [this] { return unreadable; }};
        c.serviceURL = platform::URL::parse("https://service.test/");
        c.defaults = defaults;
        if (withIdentifier) c.sessionIdentifier = "vestagon.watch";
        c.makeSession =
            [this](AlertWatchChannel channel,
                   std::weak_ptr<platform::URLSessionDelegate> delegate) -> std::shared_ptr<platform::URLSession> {
            if (!withIdentifier) {
                if (!single_) single_ = net->makeSession(platform::URLSessionConfiguration::ephemeral(), delegate);
                return single_;
            }
            return net->makeSession(channel == AlertWatchChannel::background
                                        ? platform::URLSessionConfiguration::background("vestagon.watch")
                                        : platform::URLSessionConfiguration::ephemeral(),
                                    delegate);
        };
        c.emailAlerts = [] { return true; };
        c.deviceId = [] { return std::string("d0d0d0d0-0000-4000-8000-000000000001"); };
        c.deviceName = [] { return std::string("Mac"); };
        c.timeZone = [] { return std::string("Europe/Berlin"); };
        c.loginItem = [this] { return loginItem; };
        c.sessionMark = [this] { return mark; };
        c.folder = dir / "outbox";
        c.legacyFolder = legacy;
        c.workspace = &workspace;
        c.appCenter = &app;
        c.jitter = [this] { return jitter; };
        c.backstopOn = [this] { return backstop; };
        return c;
    }

    std::shared_ptr<AlertWatch> make() {
        single_.reset();
        watch = AlertWatch::make(parts());
        return watch;
    }
    /// A watch made and started; the first turns run.
    std::shared_ptr<AlertWatch> started(bool on) {
        make();
        watch->startWatch(on);
        rt.runUntilIdle();
        return watch;
    }

    /// The watch's inside, for what no public road shows.
    testsupport::AlertWatchProbe probe() const { return {*watch}; }

    /// Requests sent to "/api/watch/<route>".
    std::vector<testsupport::FakeTransferService::Sent> sentTo(const std::string& route) const {
        std::vector<testsupport::FakeTransferService::Sent> out;
        for (const auto& s : net->sent())
            if (s.request.url.path() == "/api/watch/" + route) out.push_back(s);
        return out;
    }
    static std::string body(const testsupport::FakeTransferService::Sent& s) { return platform::stringFrom(s.body); }
    static bool onBackground(const testsupport::FakeTransferService::Sent& s) { return s.session == "vestagon.watch"; }
    std::size_t logged(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& m : log.messages("watch")) n += m.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::string beatNames() const {
        std::string out;
        for (const auto& s : net->sent()) {
            if (s.request.url.path() != "/api/watch/beat") continue;
            AlertWatchOp op;
            op.body = s.body;
            out += (out.empty() ? "" : ",") + describeOp(op).name;
        }
        return out;
    }

private:
    std::shared_ptr<platform::URLSession> single_;
};

}  // namespace vestagon
