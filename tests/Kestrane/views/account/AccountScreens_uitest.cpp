// What the account screens look like, written as PNG files (light and dark) for review.
#include <gtest/gtest.h>

#include <filesystem>

#include "Kestrane/views/account/AccountLayout.h"
#include "Kestrane/views/account/AccountPaneLayout.h"
#include "Kestrane/views/account/AlertsLayout.h"
#include "Kestrane/views/account/SignInOptionsLayout.h"
#include "Kestrane/views/account/TermsGateLayout.h"
#include "platform/host/Window.h"
#include "shared/Palette.h"
#include "shared/Theme.h"
#include "tests/support/OffscreenUi.h"

namespace {

using namespace platform::ui;
using vestagon::AccountLayout;
using vestagon::AccountPaneLayout;
using vestagon::AlertsLayout;
using vestagon::SignInOptionsLayout;
using vestagon::TermsGateLayout;
using vestagon::Theme;

class AccountScreensLook : public testsupport::OffscreenUiTest {
protected:
    struct Shots {
        QImage light;
        QImage dark;
    };
    /// Draws `root` in both appearances as <name>-light.png and <name>-dark.png.
    Shots shoot(const std::function<View()>& root, const std::string& name) {
        const auto folder = std::filesystem::path(VESTAGON_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        Shots shots;
        for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            platform::host::Window window(root, {.colorScheme = scheme});
            testsupport::drainEvents();
            const bool dark = scheme == ColorScheme::dark;
            EXPECT_TRUE(window.savePNG((folder / (name + (dark ? "-dark.png" : "-light.png"))).string(), 1));
            (dark ? shots.dark : shots.light) = window.snapshot(1);
        }
        return shots;
    }
};

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

int pixelsOf(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += at(image, x, y) == rgb;
    return n;
}

/// Pixels within `tolerance` of `rgb` in every channel (antialiased small text has few exact ones).
int pixelsNear(const QImage& image, QRgb rgb, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = at(image, x, y);
            n += std::abs(qRed(p) - qRed(rgb)) <= tolerance && std::abs(qGreen(p) - qGreen(rgb)) <= tolerance &&
                 std::abs(qBlue(p) - qBlue(rgb)) <= tolerance;
        }
    return n;
}

/// The sign-in choices as the sheets place them: 28 points in from the sheet's edges, on its ground.
View inSheet(View content) {
    return content.padding(28)
        .frame({.width = 460, .alignment = Alignment::topLeading})
        .background(Fill(Theme::ground));
}

TEST_F(AccountScreensLook, TermsGate) {
    TermsGateLayout::State fresh{false, false, "https://vestagon.app/terms", "https://vestagon.app/privacy"};
    Shots off = shoot([fresh] { return TermsGateLayout{fresh, {}}; }, "terms-gate");
    ASSERT_EQ(off.light.width(), 460);
    EXPECT_EQ(at(off.light, 4, 4), 0xF4F6FBu);
    EXPECT_EQ(at(off.dark, 4, 4), 0x0B0B0Cu);
    // The four dots in the accent; "Continue" dimmed, so no full-accent capsule.
    EXPECT_GT(pixelsOf(off.light, 0x1F5BFFu), 4 * 20);

    TermsGateLayout::State ticked = fresh;
    ticked.agreed = true;
    ticked.agreedBefore = true;
    Shots on = shoot([ticked] { return TermsGateLayout{ticked, {}}; }, "terms-gate-agreed");
    EXPECT_GT(pixelsOf(on.light, 0x1F5BFFu), pixelsOf(off.light, 0x1F5BFFu) + 300 * 30) << "Continue at full accent";
}

TEST_F(AccountScreensLook, SignInOptions) {
    SignInOptionsLayout::State plain{.offersApple = true, .offersGoogle = true};
    Shots first = shoot([plain] { return inSheet(SignInOptionsLayout{plain, {}}); }, "sign-in-options");
    // Apple's capsule: black in light, white in dark.
    EXPECT_GT(pixelsOf(first.light, 0x000000u), 300 * 30);
    EXPECT_GT(pixelsOf(first.dark, 0xFFFFFFu), 300 * 30);

    SignInOptionsLayout::State form = plain;
    form.showEmail = true;
    form.address = "owner@example";
    shoot([form] { return inSheet(SignInOptionsLayout{form, {}}); }, "sign-in-options-form");

    SignInOptionsLayout::State card = plain;
    card.pendingEmail = "owner@example.com";
    shoot([card] { return inSheet(SignInOptionsLayout{card, {}}); }, "sign-in-options-inbox");

    SignInOptionsLayout::State problem = form;
    problem.problem = "That doesn't look like an email address.";
    Shots refused = shoot([problem] { return inSheet(SignInOptionsLayout{problem, {}}); }, "sign-in-options-problem");
    EXPECT_EQ(pixelsNear(first.light, 0xFF4438u, 40), 0);
    EXPECT_GT(pixelsNear(refused.light, 0xFF4438u, 40), 20);

    // Google's page open in the browser: its button gives way to the wait and its Cancel.
    SignInOptionsLayout::State waiting = card;
    waiting.googleWaiting = true;
    shoot([waiting] { return inSheet(SignInOptionsLayout{waiting, {}}); }, "sign-in-options-google-waiting");
}

TEST_F(AccountScreensLook, AccountSheet) {
    AccountLayout::State out;
    out.deviceName = "Ann's Laptop";
    out.computerName = "Ann's Laptop";
    out.agreed = "You agreed to the terms (version 2026-10-07.2) on October 7, 2026 at 9:41\u202fAM.";
    auto sheet = [](AccountLayout::State state) {
        return [state] {
            View choices = SignInOptionsLayout{{.offersApple = false, .offersGoogle = true}, {}};
            // The whole column, taller than the sheet's 640 points, so that all of it can be looked at.
            return View(AccountLayout{state, {}, choices}).frame({.width = 460}).background(Fill(Theme::ground));
        };
    };
    Shots signedOut = shoot(sheet(out), "account-signed-out");
    ASSERT_EQ(signedOut.light.width(), 460);
    EXPECT_EQ(pixelsNear(signedOut.light, 0xFF4438u, 40), 0) << "no delete button while signed out";

    AccountLayout::State in = out;
    in.email = "owner@example.com";
    in.providerLabel = "Google";
    in.appearance = vestagon::Appearance::dark;
    Shots signedIn = shoot(sheet(in), "account-signed-in");
    EXPECT_GT(pixelsNear(signedIn.light, 0xFF4438u, 40), 20) << "Delete account in the danger colour";

    AccountLayout::State deleting = in;
    deleting.deletionPending = true;
    Shots card = shoot(sheet(deleting), "account-deleting");
    EXPECT_EQ(pixelsNear(card.light, 0xFF4438u, 40), 0) << "the card replaces the buttons";
}

TEST_F(AccountScreensLook, AccountPane) {
    vestagon::AccountPaneState state{
        "owner@example.com", "Signed in with Apple", "On",
        "You agreed to the terms (version 2026-10-07.2) on October 7, 2026 at 9:41\u202fAM.", false};
    Shots pane = shoot(
        [state] {
            View name = TextField("Ann's Laptop", Binding<std::string>::constant("Studio Mac"))
                            .textFieldStyle(TextFieldStyle::roundedBorder);
            return ScrollView(View(AccountPaneLayout{state, {}, name}), true, true)
                .frame(600, 520)
                .background(Fill(vestagon::Palette::ground));
        },
        "account-pane");
    EXPECT_GT(pixelsNear(pane.light, 0xFF4438u, 40), 20) << "Delete account in the danger colour";
}

TEST_F(AccountScreensLook, AlertsSheet) {
    auto sheet = [](AlertsLayout::State state) {
        return [state] {
            View choices = SignInOptionsLayout{{.offersApple = false, .offersGoogle = true}, {}};
            return ScrollView(View(AlertsLayout{state, {}, choices}), true, true)
                .frame(460, 560)
                .background(Fill(Theme::ground));
        };
    };
    Shots signedOut = shoot(sheet({}), "alerts-signed-out");
    ASSERT_EQ(signedOut.light.height(), 560);
    EXPECT_EQ(at(signedOut.light, 4, 4), 0xF4F6FBu);

    // The switch's track sits at the card's right edge: the accent when on, the card's edge colour when off.
    const QRect track(460 - 48 - 40, 0, 40, 560);
    auto trackPixels = [&](const QImage& image, QRgb rgb) { return pixelsOf(image.copy(track), rgb); };
    Shots on = shoot(sheet({"owner@example.com", true, true}), "alerts-on");
    Shots off = shoot(sheet({"owner@example.com", false, false}), "alerts-off");
    EXPECT_GT(trackPixels(on.light, 0x1F5BFFu), 200);
    EXPECT_EQ(trackPixels(off.light, 0x1F5BFFu), 0);
    EXPECT_GT(trackPixels(off.light, 0xE3E8F2u), 200);
    EXPECT_GT(trackPixels(on.dark, 0xFF5B2Eu), 200);
}

}  // namespace
