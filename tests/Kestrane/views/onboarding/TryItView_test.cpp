// The try-it view: its screen per phase, the camera permission at "I'm ready", the order of finishing and
// turning on, the main window brought forward only on a change into the result, and the result's height.
#include <gtest/gtest.h>

#include "Kestrane/views/onboarding/TryItLayout.h"
#include "Kestrane/views/onboarding/TryItView.h"
#include "platform/ui/Inspector.h"
#include "tests/support/FakeCaptureSession.h"
#include "tests/support/StoreTestBed.h"

namespace {

using namespace platform::ui;
using platform::CaptureAuthorization;
using vestagon::TryItDemo;
using vestagon::TryItLayout;
using vestagon::TryItView;
using Phase = TryItDemo::Phase;

class TryItViewTest : public testsupport::StoreTestBed {
protected:
    std::shared_ptr<testsupport::FakeCaptureDevices> devices = std::make_shared<testsupport::FakeCaptureDevices>();
    std::shared_ptr<testsupport::FakeUnlockMonitor> own = std::make_shared<testsupport::FakeUnlockMonitor>();
    std::vector<std::string> calls;
    bool shown = true;
    std::optional<double> screen;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void SetUp() override {
        launchStore();
        store->armed.publisher()
            .sink([this](bool on) {
                if (on) calls.push_back("turnOn");
            })
            .store(watches);
        graph = std::make_unique<ViewGraph>([this] {
            if (!shown) return EmptyView();
            return View(TryItView{[this] { calls.push_back("done"); }, store, devices, camera,
                                  [this] { calls.push_back("openMain"); }, screen, own});
        });
        ui = std::make_unique<Inspector>(*graph);
    }
    platform::CancellableSet watches;

    void show(bool on) {
        shown = on;
        graph->setNeedsRender();
        ui->root();
        rt.runUntilIdle();
    }
    void press(const char* title) {
        ASSERT_TRUE(ui->press(title)) << title;
        rt.runUntilIdle();
    }
    void unlockWithPhoto(std::vector<double> levels) {
        scriptBurst(std::move(levels));
        own->unlock();
        rt.advance(2);
        ui->root();
        rt.runUntilIdle();
    }
};

TEST_F(TryItViewTest, ATypicalRunScreenByScreen) {
    EXPECT_TRUE(ui->hasText("Try it on yourself."));
    EXPECT_TRUE(ui->button("I'm ready") && ui->button("Skip for now"));
    press("I'm ready");
    EXPECT_TRUE(ui->hasText("Lock your screen now (Super+L, or your desktop's lock shortcut), then unlock it."));
    EXPECT_TRUE(ui->button("Cancel"));
    EXPECT_TRUE(own->started);

    scriptBurst({0.6}, 4);
    own->unlock();
    rt.advance(1);
    EXPECT_TRUE(ui->hasText("Taking the photo."));
    EXPECT_FALSE(ui->button("Cancel"));
    EXPECT_TRUE(calls.empty());
    rt.advance(4);
    ui->root();
    rt.runUntilIdle();
    EXPECT_TRUE(ui->hasText(TryItLayout::resultHeadline));
    EXPECT_TRUE(ui->hasText(TryItLayout::resultSubtext));
    EXPECT_FALSE(ui->hasText(TryItLayout::noPhoto));
    EXPECT_EQ(calls, std::vector<std::string>{"openMain"});

    press("Keep this on");
    EXPECT_EQ(calls, (std::vector<std::string>{"openMain", "done", "turnOn"}));
    EXPECT_TRUE(store->armed.get());
}

TEST_F(TryItViewTest, CameraPermissionAtReady) {
    struct Case {
        CaptureAuthorization status;
        bool grant;
        bool armed;
        bool note;
        int requests;
    } cases[] = {
        {CaptureAuthorization::authorized, false, true, false, 0},
        {CaptureAuthorization::notDetermined, true, true, false, 1},
        {CaptureAuthorization::notDetermined, false, false, true, 1},
        {CaptureAuthorization::denied, false, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.status) << c.grant);
        devices->video = c.status;
        devices->grantWhenAsked = c.grant;
        devices->accessRequests = 0;
        show(false);
        show(true);
        press("I'm ready");
        EXPECT_EQ(devices->accessRequests, c.requests);
        EXPECT_EQ(ui->button("Cancel") != nullptr, c.armed);
        EXPECT_EQ(ui->hasText(TryItLayout::cameraNote), c.note);
        EXPECT_EQ(ui->button("I'm ready") != nullptr, !c.armed) << "a refusal stays on the introduction";
    }
}

TEST_F(TryItViewTest, CancelExpiryAndBothNotesInOrder) {
    press("I'm ready");
    press("Cancel");
    EXPECT_TRUE(ui->button("I'm ready"));
    EXPECT_FALSE(own->started);
    own->unlock();
    rt.advance(5);
    EXPECT_EQ(camera->bursts, 0);

    press("I'm ready");
    devices->video = CaptureAuthorization::denied;
    devices->grantWhenAsked = false;
    rt.advance(300);
    ui->root();
    EXPECT_TRUE(ui->hasText(TryItLayout::expiredNote));
    press("I'm ready");
    auto texts = ui->texts();
    auto expired = std::find(texts.begin(), texts.end(), TryItLayout::expiredNote);
    auto camera = std::find(texts.begin(), texts.end(), TryItLayout::cameraNote);
    ASSERT_TRUE(expired != texts.end() && camera != texts.end());
    EXPECT_LT(expired, camera);
}

TEST_F(TryItViewTest, WithoutAPhotoTheWordsSayWhatHappenedAndNotNowLeavesTheGuardOff) {
    struct Case {
        const char* name;
        bool cameraConnected;
        const char* reason;
    } cases[] = {
        {"a camera that took nothing", true, TryItLayout::noPhoto},
        {"no camera at all", false, TryItLayout::noCameraPhoto},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.cameraConnected) devices->cameras.clear();
        calls.clear();
        show(false);
        show(true);
        press("I'm ready");
        unlockWithPhoto({});
        EXPECT_TRUE(ui->hasText(c.reason));
        EXPECT_TRUE(ui->hasText(TryItLayout::resultSubtextWithoutPhoto));
        EXPECT_FALSE(ui->hasText(TryItLayout::resultSubtext)) << "no photo was taken";
        press("Not now");
        EXPECT_EQ(calls, (std::vector<std::string>{"openMain", "done"}));
        EXPECT_FALSE(store->armed.get());
    }
}

TEST_F(TryItViewTest, DisappearingEndsTheDemoWithoutDone) {
    press("I'm ready");
    scriptBurst({0.6}, 4);
    own->unlock();
    rt.advance(1);
    show(false);
    rt.advance(5);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(own->started);
}

TEST_F(TryItViewTest, TheResultHeightFollowsTheScreen) {
    const std::pair<std::optional<double>, double> table[] = {{400.0, 560}, {2000.0, 760}, {std::nullopt, 752}};
    press("I'm ready");
    unlockWithPhoto({0.6});
    for (const auto& [visible, height] : table) {
        screen = visible;
        graph->setNeedsRender();
        const Node* content = ui->find([](const Node& n) { return n.frame.width == 420; });
        ASSERT_TRUE(content);
        EXPECT_EQ(content->frame.height, height);
    }
}

}  // namespace

namespace {

TEST_F(TryItViewTest, TheResultInAWindowWiderAndShorterThanItStaysCentred) {
    press("I'm ready");
    unlockWithPhoto({0.6});
    // The advanced window at its usual size.
    graph->setProposedSize(ProposedSize::of({900, 700}));
    ui->root();
    const Node* content = ui->find([](const Node& n) { return n.frame.width == 420; });
    ASSERT_TRUE(content);
    EXPECT_NEAR(content->frame.midX(), 450, 0.5);
    EXPECT_EQ(content->frame.y, 0);
}

}  // namespace
