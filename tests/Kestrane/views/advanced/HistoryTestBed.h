#pragma once
// The base of the unlock-history view tests: a store on virtual time whose owner has Touch ID (passing
// whenever asked), recording clip players, files in the photos folder under the names the store gives them,
// and one view shown at a time that can be taken off the screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Kestrane/core/KestraneStore.h"
#include "platform/foundation/Files.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ViewGraph.h"
#include "shared/TextLocale.h"
#include "tests/support/FakeClipPlayers.h"
#include "tests/support/KestraneStoreProbe.h"
#include "tests/support/StoreTestBed.h"

namespace historytest {

/// The names the store gives an unlock's files: its photos, its own video and its opening clips.
inline std::string photoName(const vestagon::UnlockEvent& e) { return e.id.uuidString() + "-1.jpg"; }
inline std::string videoName(const vestagon::UnlockEvent& e) { return e.id.uuidString() + "-video.mp4"; }
inline std::string clipName(const vestagon::UnlockEvent& e, int n) {
    return e.id.uuidString() + "-video-" + std::to_string(n) + ".mp4";
}

class HistoryTestBed : public testsupport::StoreTestBed {
protected:
    vestagon::ScopedTextLocale pin{"en_US", "America/New_York"};
    testsupport::FakeClipPlayers players;
    bool onScreen = true;
    std::unique_ptr<platform::ui::ViewGraph> graph;
    std::unique_ptr<platform::ui::Inspector> ui;

    /// A launched store whose owner has Touch ID.
    void startWithFingerprint() {
        auth->biometry = true;
        auth->biometryRecord = true;
        auth->fingerprintPasses = true;
        launchStore();
    }
    /// Writes a file of that name into the photos folder.
    void file(const std::string& name) {
        ASSERT_TRUE(
            platform::writeFileAtomically(testsupport::KestraneStoreProbe{*store}.parts().vault->photos() / name,
                                          testsupport::greyJpeg(0.5))
                .ok());
    }
    /// Shows `view` (made anew on every rendering) while `onScreen` holds.
    void present(std::function<platform::ui::View()> view) {
        onScreen = true;
        graph = std::make_unique<platform::ui::ViewGraph>(
            [this, view] { return platform::ui::when(onScreen, view()); });
        ui = std::make_unique<platform::ui::Inspector>(*graph);
        ui->root();
        rt.runUntilIdle();
    }
    void changed() {
        graph->setNeedsRender();
        rt.runUntilIdle();
        ui->root();
    }
    bool atProof() {
        return ui->hasText("See who unlocked your computer") || ui->hasText(
                                                                    "To see who unlocked your "
                                                                    "computer.");
    }
};

}  // namespace historytest
