#include <gtest/gtest.h>

#include "Kestrane/views/capture/CaptureSettingsView.h"
#include "tests/Kestrane/views/owner/OwnerProofTest.h"
#include "tests/support/FakeCaptureSession.h"
#include "tests/support/FakeLocationServices.h"

namespace {

using namespace platform::ui;
using platform::CaptureAuthorization;
using platform::LocationAuthorization;
using vestagon::CaptureSettings;
using vestagon::CaptureSettingsView;

const char* video = "Record a short video";
const char* sound = "Include sound";
const char* location = "Add location to alerts";

class PageTest : public ownertest::OwnerProofTest {
protected:
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atPath(dir / "capture-defaults.json");
    CaptureSettings settings{defaults};
    std::shared_ptr<testsupport::FakeCaptureDevices> devices = std::make_shared<testsupport::FakeCaptureDevices>();
    testsupport::FakeLocationServices places;
    std::unique_ptr<ViewGraph> graph;
    std::unique_ptr<Inspector> ui;

    void open(bool armed) {
        start(false, false, armed);
        graph = std::make_unique<ViewGraph>([this] { return CaptureSettingsView(settings, store, devices, places); });
        ui = std::make_unique<Inspector>(*graph);
    }
    void flip(const char* title) {
        ASSERT_TRUE(ui->flip(title)) << title;
        settle();
    }
};

TEST_F(PageTest, GuardOffChangesAtOnce) {
    open(false);
    flip(video);
    EXPECT_FALSE(settings.recordVideo());
    EXPECT_EQ(ui->isOn(video), false);
    EXPECT_TRUE(ui->isDisabled(sound));
    EXPECT_EQ(defaults->objectForKey("capture.video"), platform::DefaultsValue(false));
    flip(video);
    flip(sound);  // the microphone is allowed
    EXPECT_TRUE(settings.includeSound());
    EXPECT_TRUE(ui->byAccessibilityLabel(std::string("Warning: ") + vestagon::SoundWarning::text));
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_TRUE(touch.reasons.empty());
}

TEST_F(PageTest, GuardOnAsksForTheOwnerFirst) {
    open(true);
    flip(video);
    ASSERT_TRUE(ui->hasSheet());
    Inspector sheet = ui->sheet();
    EXPECT_TRUE(sheet.hasText("To change video while Vestagon is on."));
    EXPECT_TRUE(settings.recordVideo()) << "the switch waits for the proof";
    EXPECT_EQ(ui->isOn(video), true);
    enter(sheet, "", "123456");
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_FALSE(settings.recordVideo());

    // Abandoning the proof changes nothing and asks for no permission.
    flip(location);
    ASSERT_TRUE(ui->hasSheet());
    EXPECT_TRUE(ui->sheet().hasText("To change location while Vestagon is on."));
    EXPECT_TRUE(ui->sheet().pressShortcut("escape"));
    settle();
    EXPECT_FALSE(ui->hasSheet());
    EXPECT_FALSE(settings.addLocation());
    EXPECT_EQ(places.permissionPrompts, 0);
}

TEST_F(PageTest, PermissionsMissingKeepTheSwitchOffAndSayWhere) {
    open(false);
    devices->audio = CaptureAuthorization::denied;
    flip(sound);
    EXPECT_FALSE(settings.includeSound());
    EXPECT_TRUE(ui->hasText(CaptureSettingsView::microphoneOff));

    // The problem stays while the video switch is used, and goes with the next successful step.
    flip(video);
    flip(video);
    EXPECT_TRUE(ui->hasText(CaptureSettingsView::microphoneOff));
    devices->audio = CaptureAuthorization::authorized;
    flip(sound);
    EXPECT_TRUE(settings.includeSound());
    EXPECT_FALSE(ui->hasText(CaptureSettingsView::microphoneOff));

    // Location: the open question is asked; refusing shows the location text.
    places.status = LocationAuthorization::notDetermined;
    flip(location);
    EXPECT_EQ(places.permissionPrompts, 1);
    EXPECT_FALSE(settings.addLocation());
    places.decide(LocationAuthorization::denied);
    settle();
    EXPECT_FALSE(settings.addLocation());
    EXPECT_TRUE(ui->hasText(CaptureSettingsView::locationOff));
    places.status = LocationAuthorization::notDetermined;
    flip(location);
    places.decide(LocationAuthorization::authorizedWhenInUse);
    settle();
    EXPECT_TRUE(settings.addLocation());
    EXPECT_FALSE(ui->hasText(CaptureSettingsView::locationOff));
}

}  // namespace
