// What the guarded window (its guarded and PIN faces) and the owner-proof sheet look like, light and dark,
// written as PNG files under <build>/screenshots for review.
#include <gtest/gtest.h>

#include <filesystem>

#include "Kestrane/owner/KeychainItem.h"
#include "Kestrane/owner/SecretAnswer.h"
#include "Kestrane/views/owner/ConfirmView.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "platform/host/Window.h"
#include "platform/media/JpegImage.h"
#include "platform/ui/Inspector.h"
#include "tests/support/FakeAlertSender.h"
#include "tests/support/FakeBiometrics.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeKeychain.h"
#include "tests/support/FakeOwnerVerifier.h"
#include "tests/support/FakeUnlockMonitor.h"
#include "tests/support/FakeUnlockNotifier.h"
#include "tests/support/KestraneStoreProbe.h"
#include "tests/support/OffscreenUi.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::ui;
using namespace vestagon;

/// A stand-in photo of someone at the computer: a head and shoulders on a warm gradient.
platform::Data samplePhotoJpeg(int w, int h) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
            double r = 70 + 120 * fy, g = 90 + 60 * fx, b = 140 - 60 * fy;
            double dx = fx - 0.5, dy = (fy - 0.4) * h / w;
            if (dx * dx + dy * dy < 0.03) r = 224, g = 180, b = 150;
            double sy = (fy - 1.05) * h / w;
            if (dx * dx / 0.12 + sy * sy / 0.16 < 1) r = 40, g = 60, b = 90;
            auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
            rgb[i] = static_cast<std::uint8_t>(r);
            rgb[i + 1] = static_cast<std::uint8_t>(g);
            rgb[i + 2] = static_cast<std::uint8_t>(b);
        }
    return platform::encodeJpegFromRGB(rgb.data(), w, h, w * 3, 88).value_or(platform::Data{});
}

class OwnerScreens : public testsupport::OffscreenUiTest {
protected:
    testsupport::TempDir dir;
    // The views read the secret question from the keychain: never the keychain of whoever runs the tests.
    testsupport::FakeKeychain keychain;
    platform::ScopedKeychain useKeychain{keychain};
    ScopedKeychainProcess process;
    testsupport::FakeBiometrics touch;
    std::shared_ptr<testsupport::FakeOwnerVerifier> auth = std::make_shared<testsupport::FakeOwnerVerifier>();
    std::shared_ptr<KestraneStore> store;
    const std::filesystem::path folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";

    void SetUp() override {
        OffscreenUiTest::SetUp();
        std::filesystem::create_directories(folder);
        keychain.put(testsupport::FakeKeychain::dataProtection, "guard.answer", "question",
                     platform::dataFrom("What was the name of your first pet?"));
        auth->biometry = true;
        auth->biometryRecord = true;
        KestraneStore::Parts c;
        c.vault = std::make_shared<PhotoVault>(dir.path());
        c.camera = std::make_shared<testsupport::FakeCamera>();
        c.monitor = std::make_shared<testsupport::FakeUnlockMonitor>();
        c.notifier = std::make_shared<testsupport::FakeUnlockNotifier>();
        c.auth = auth;
        c.alerts = std::make_shared<testsupport::FakeAlertSender>();
        c.secretItems.presence = [](std::string_view) { return KeychainPresence::present; };
        c.secretItems.status = [](std::string_view) { return std::optional<platform::OSStatus>(); };
        c.secretItems.question = [] { return readQuestion(questionItem(), platform::Defaults::standard()); };
        c.cameraAllowed = [] { return true; };
        c.now = [] { return platform::Date::now(); };
        store = KestraneStore::make(c);
        KestraneStore::instance.set(store);
    }
    void TearDown() override { KestraneStore::instance.set(nullptr); }

    /// An unlock in the store, with the stand-in photo when `photo`.
    UnlockEvent unlock(bool photo) {
        UnlockEvent e(platform::UUID::random(), platform::Date::now());
        if (photo)
            e.photoFiles = testsupport::KestraneStoreProbe{*store}.parts().vault->writePhotos(
                e, {samplePhotoJpeg(668, 800)});
        testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& list) {
            list.insert(list.begin(), e);
        });
        return e;
    }
    QImage save(platform::host::Window& window, const std::string& name) {
        window.update();
        testsupport::drainEvents();
        EXPECT_TRUE(window.savePNG((folder / name).string(), 1)) << name;
        return window.snapshot(1);
    }
    static std::uint32_t rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }
};

}  // namespace

TEST_F(OwnerScreens, GuardedWindowBothFacesLightAndDark) {
    UnlockEvent shown = unlock(true);
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        std::string look = scheme == ColorScheme::light ? "light" : "dark";
        ConfirmView view(
            store, shown, [] {}, 800);
        platform::host::Window window([view] { return View(view); }, {.title = "Is it you?", .colorScheme = scheme});
        window.show();
        QImage guarded = save(window, "owner-guarded-" + look + ".png");
        ASSERT_EQ(guarded.size(), QSize(420, 752));
        EXPECT_EQ(rgb(guarded, 3, 3), scheme == ColorScheme::light ? 0xF4F6FBu : 0x0B0B0Cu);

        ASSERT_TRUE(platform::ui::Inspector(window.graph()).press("Use Vestagon PIN and secret answer"));
        QImage pin = save(window, "owner-pin-" + look + ".png");
        EXPECT_EQ(pin.size(), guarded.size()) << "switching faces never resizes the window";
        EXPECT_NE(pin, guarded);
        store->forgetProof(KestraneStore::OwnerPurpose::confirmUnlock);
    }
}

TEST_F(OwnerScreens, AnOpeningWithoutAPhotoShowsTheFigure) {
    UnlockEvent opening = unlock(false);
    testsupport::writable(store->events).modify([&](std::vector<UnlockEvent>& list) {
        list.front().trigger = UnlockEvent::Trigger{"watched-file", "Taxes 2025.pdf"};
        list.front().watchedOpenings = 3;
        list.front().alsoOpened = {{"watched-app", "Mail"}, {"tripwire", ""}};
    });
    auth->biometry = false;
    ConfirmView view(
        store, opening, [] {}, 800);
    platform::host::Window window([view] { return View(view); }, {.colorScheme = ColorScheme::light});
    window.show();
    QImage image = save(window, "owner-guarded-opening-light.png");
    EXPECT_EQ(image.size(), QSize(420, 752));
}

namespace {

/// The owner gate's sheet over a settings window, written as owner-proof-<step>-<look>.png.
QImage saveProofSheet(const std::filesystem::path& folder, const std::string& step, ColorScheme scheme) {
    std::string look = scheme == ColorScheme::light ? "light" : "dark";
    auto pending = Binding<std::optional<OwnerAction>>::stored(
        OwnerAction{platform::UUID::random(), "Switch e-mail alerts off",
                    "To switch e-mail alerts off. Not your login password.", [] {}});
    platform::host::Window window(
        [pending] {
            return Text("Settings")
                .frame(520, 420)
                .background(Fill(Color::dynamic(0xF4F6FB, 0x0B0B0C)))
                .modifier(OwnerGate{pending});
        },
        {.colorScheme = scheme});
    window.show();
    window.update();
    testsupport::drainEvents();
    auto sheets = window.presentationWidgets();
    EXPECT_EQ(sheets.size(), 1u);
    if (sheets.empty()) return {};
    QImage sheet = platform::host::snapshotOf(sheets.front(), 1);
    EXPECT_TRUE(sheet.save(QString::fromStdString((folder / ("owner-proof-" + step + "-" + look + ".png")).string())));
    return sheet;
}

}  // namespace

TEST_F(OwnerScreens, TheProofSheetLightAndDark) {
    auth->biometry = false;
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        QImage sheet = saveProofSheet(folder, "sheet", scheme);
        EXPECT_EQ(sheet.width(), 420);
        EXPECT_EQ(rgb(sheet, 3, 3), scheme == ColorScheme::light ? 0xF4F6FBu : 0x0B0B0Cu);
    }
}

TEST_F(OwnerScreens, TheProofSheetAtItsFingerprintAndAnswerSteps) {
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        store->forgetProof(KestraneStore::OwnerPurpose::action);
        EXPECT_EQ(saveProofSheet(folder, "touchid", scheme).width(), 420);
        testsupport::writable(store->proofs).modify([](auto& proofs) {
            proofs[KestraneStore::OwnerPurpose::action] = OwnerProof{false, true, true, false};
        });
        EXPECT_EQ(saveProofSheet(folder, "answer", scheme).width(), 420);
    }
}
