// The try-it session on virtual time: arming, the deadline, the one unlock that counts, the photo choice,
// and that the guard's store and its folders are never touched.
#include <gtest/gtest.h>

#include "Kestrane/views/onboarding/TryItSession.h"
#include "tests/support/StoreTestBed.h"

namespace {

using platform::Date;
using vestagon::LockSignal;
using vestagon::TryItDemo;
using vestagon::TryItSession;
using Phase = TryItDemo::Phase;

const Date t0 = Date::fromSince2001(8.0e8);

class TryItSessionTest : public testsupport::StoreTestBed {
protected:
    Date clock = t0;
    std::shared_ptr<testsupport::FakeUnlockMonitor> own = std::make_shared<testsupport::FakeUnlockMonitor>();
    std::shared_ptr<TryItSession> session;
    platform::Json stateBefore;
    std::size_t filesBefore = 0;

    std::size_t files() {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            n += entry.is_regular_file();
        return n;
    }

    void SetUp() override {
        launchStore();
        stateBefore = stateFile();
        filesBefore = files();
        // The demo shares the program's camera object with the guard.
        session = TryItSession::make(own, camera, [this] { return clock; });
    }
    Phase phase() { return session->demo->phase; }
    /// `seconds` pass on both clocks.
    void pass(double seconds) {
        clock = clock.adding(seconds);
        rt.advance(seconds);
    }
    void unlockAfter(double seconds) {
        pass(seconds);
        own->unlock();
        rt.runUntilIdle();
    }
    void burst(std::vector<double> levels, double seconds = 1.0) { scriptBurst(std::move(levels), seconds); }
};

TEST_F(TryItSessionTest, EdgeCases) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<Phase()> expected;
        std::optional<double> photoLevel;  // the level of the photo kept; none: no photo
    };
    const Date deadline = t0.adding(300);
    const Case cases[] = {
        {"an unlock exactly at the deadline is photographed",
         [this] {
             burst({0.6});
             session->start();
             clock = t0.adding(300);  // the wall clock only: the expiry has not run
             own->unlock();
             rt.advance(2);
         },
         [=] { return Phase::photographed(deadline); }, 0.6},
        {"an unlock just after it ends the demo",
         [this] {
             session->start();
             clock = t0.adding(300.001);
             own->unlock();
             rt.advance(2);
         },
         [] { return Phase::expired(); }, std::nullopt},
        {"no unlock: expired after 300 s",
         [this] {
             session->start();
             pass(299.9);
             EXPECT_EQ(phase(), Phase::armed(t0.adding(300)));
             pass(0.1);
         },
         [] { return Phase::expired(); }, std::nullopt},
        {"a start from expired counts 300 s from itself",
         [this] {
             session->start();
             pass(300);
             pass(50);
             session->start();
             EXPECT_EQ(phase(), Phase::armed(t0.adding(650)));
             EXPECT_TRUE(own->started);
         },
         [=] { return Phase::armed(t0.adding(650)); }, std::nullopt},
        {"a double start keeps the deadline and one expiry runs",
         [this] {
             session->start();
             pass(100);
             session->start();
             pass(200);  // the first timer was replaced: still armed
             EXPECT_EQ(phase(), Phase::armed(t0.adding(300)));
             pass(100);
         },
         [] { return Phase::expired(); }, std::nullopt},
        {"a clock set back leaves it armed with no later check; an unlock still ends it",
         [this] {
             burst({0.6});
             session->start();
             clock = t0.adding(-1000);
             rt.advance(400);
             EXPECT_EQ(phase(), Phase::armed(t0.adding(300)));
             rt.advance(1000);
             EXPECT_EQ(phase(), Phase::armed(t0.adding(300)));
             unlockAfter(0);
             rt.advance(2);
         },
         [] { return Phase::photographed(t0.adding(-1000)); }, 0.6},
        {"lock signals leave it armed",
         [this] {
             session->start();
             for (auto s : {LockSignal::locked, LockSignal::displaySleep, LockSignal::sleep}) own->lock(s);
             pass(10);
         },
         [=] { return Phase::armed(deadline); }, std::nullopt},
        {"a second unlock while photographing is not seen",
         [this] {
             burst({0.6}, 4);
             session->start();
             unlockAfter(10);
             unlockAfter(1);
             EXPECT_EQ(phase(), Phase::photographing(t0.adding(10)));
             rt.advance(5);
             EXPECT_EQ(camera->bursts, 1);
         },
         [] { return Phase::photographed(t0.adding(10)); }, 0.6},
        {"the first photo bright enough is kept",
         [this] {
             burst({0.02, 0.5, 0.7});
             session->start();
             unlockAfter(5);
             rt.advance(2);
         },
         [] { return Phase::photographed(t0.adding(5)); }, 0.5},
        {"all too dark: the brightest",
         [this] {
             burst({0.01, 0.04, 0.02});
             session->start();
             unlockAfter(5);
             rt.advance(2);
         },
         [] { return Phase::photographed(t0.adding(5)); }, 0.04},
        {"no photo taken: photographed without one",
         [this] {
             session->start();
             unlockAfter(5);
             rt.advance(2);
         },
         [] { return Phase::photographed(t0.adding(5)); }, std::nullopt},
        {"a burst ending after the finish is dropped",
         [this] {
             burst({0.6}, 4);
             session->start();
             unlockAfter(5);
             session->demo = TryItDemo{Phase::done()};
             session->photo = std::nullopt;
             session->stop();
             rt.advance(5);
         },
         [] { return Phase::done(); }, std::nullopt},
        {"start changes nothing once photographed or done",
         [this] {
             session->demo = TryItDemo{Phase::done()};
             session->start();
             EXPECT_EQ(own->starts, 0);
             session->demo = TryItDemo{Phase::photographed(t0)};
             session->start();
             EXPECT_EQ(own->starts, 0);
             session->stop();
             session->stop();  // harmless twice
         },
         [] { return Phase::photographed(t0); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock = t0;
        camera->script.clear();
        camera->bursts = 0;
        own = std::make_shared<testsupport::FakeUnlockMonitor>();
        session = TryItSession::make(own, camera, [this] { return clock; });
        c.run();
        EXPECT_EQ(phase(), c.expected());
        if (c.photoLevel)
            EXPECT_EQ(session->photo.get(), testsupport::greyJpeg(*c.photoLevel));
        else
            EXPECT_FALSE(session->photo->has_value());
        EXPECT_FALSE(own->onLock) << "no lock handler is ever set";
    }
    // The guard saw none of it.
    EXPECT_TRUE(store->events->empty());
    EXPECT_EQ(files(), filesBefore);
    EXPECT_EQ(stateFile(), stateBefore);
    EXPECT_EQ(alerts->sent.size(), 0u);
}

TEST_F(TryItSessionTest, PhotoIsSetBeforeThePhaseShowsPhotographed) {
    std::vector<bool> photoWhenPhotographed;
    auto watch = session->demo.publisher().sink([&](const TryItDemo& d) {
        if (d.phase.step == TryItDemo::Step::photographed) photoWhenPhotographed.push_back(session->photo->has_value());
    });
    burst({0.6});
    session->start();
    unlockAfter(3);
    rt.advance(2);
    EXPECT_EQ(photoWhenPhotographed, std::vector<bool>{true});
}

TEST_F(TryItSessionTest, AReleasedSessionLeavesTheTimerAndTheMonitorHarmless) {
    session->start();
    std::weak_ptr<TryItSession> weak = session;
    session.reset();
    EXPECT_TRUE(weak.expired());
    own->unlock();
    rt.advance(400);
    EXPECT_EQ(camera->bursts, 0);
}

}  // namespace
