#pragma once
// The records behind the files in fixtures/: built here field by field, so that tests can compare the
// written bytes with the files and the files read back with the records.
#include <fstream>
#include <sstream>
#include <string>

#include "Kestrane/core/SavedState.h"
#include "Kestrane/core/UnlockEvent.h"

namespace coretest {

using platform::Date;
using platform::UUID;
using vestagon::UnlockEvent;

inline const UUID kUnlockID = *UUID::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
inline const UUID kPhotoID = *UUID::parse("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
inline const UUID kWindowID = *UUID::parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
inline const UUID kCameraOffID = *UUID::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
/// 2026-01-05T09:00:00Z
inline constexpr Date kNine{789296400.0};

inline std::string unlockFile(const std::string& suffix) { return kUnlockID.uuidString() + suffix; }

inline std::string fixturePath(const std::string& name) {
    return std::string(VESTAGON_SOURCE_DIR) + "/tests/Kestrane/core/fixtures/" + name;
}

/// A fixture's bytes, without the line break that ends the file.
inline std::string fixture(const std::string& name) {
    std::ifstream file(fixturePath(name), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::string bytes = text.str();
    while (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    return bytes;
}

/// unlock-fresh.json: a new unlock with one photo.
inline UnlockEvent freshEvent() {
    UnlockEvent event(kUnlockID, kNine);
    event.photoFiles = {unlockFile("-0.jpg")};
    event.vaultPhotos = {{unlockFile("-0.jpg"), kPhotoID, kNine, UnlockEvent::VaultPhoto::Kind::unlock,
                          UnlockEvent::VaultPhoto::State::waiting}};
    return event;
}

/// unlock-full.json: every field away from its default.
inline UnlockEvent fullEvent() {
    UnlockEvent event(kUnlockID, kNine);
    event.photoFiles = {unlockFile("-0.jpg"), unlockFile("-1.jpg")};
    event.wrongPINs = 2;
    event.wrongAnswers = 1;
    event.alert = UnlockEvent::AlertState::queued;
    event.vault = UnlockEvent::VaultState::rejected;
    event.vaultPhotos = {{unlockFile("-0.jpg"), kPhotoID, kNine, UnlockEvent::VaultPhoto::Kind::wrongPIN,
                          UnlockEvent::VaultPhoto::State::rejected}};
    event.photoProblem = UnlockEvent::PhotoProblem::cameraDenied;
    event.resolved = true;
    event.photoPending = true;
    event.videoFile = unlockFile("-video.mp4");
    event.location = vestagon::UnlockLocation{45.5, 7, 13, "Soho, London"};
    event.trigger = UnlockEvent::Trigger{"watched-file", "Taxes 2025.pdf"};
    event.phone = UnlockEvent::PhoneSeen::away;
    event.watchedOpenings = 2;
    event.attemptOnly = true;
    event.alsoOpened = {{"watched-app", "Mail"}};
    event.openingPhotos = {unlockFile("-1.jpg")};
    event.openingClips = {unlockFile("-video-1.mp4")};
    return event;
}

/// state-full.json: the guard on by the schedule, with every top-level field.
inline vestagon::SavedState fullState() {
    vestagon::SavedState state;
    state.armedAt = kNine;
    state.events = {freshEvent()};
    state.cameraOff = vestagon::CameraOffAlert{kCameraOffID, kNine.adding(-60), UnlockEvent::AlertState::sent};
    state.armedBy = vestagon::ArmSource::schedule(
        {kWindowID, kNine, kNine.adding(8 * 3600), kWindowID.uuidString() + "/2026-01-05"});
    state.armedAtMonotonicNs = 18446744073709551615ULL;
    state.armedAtBoot = 1767600000.25;
    state.updateInstall = vestagon::UpdateInstall{kNine, "locked", true, 1767600000.0};
    return state;
}

}  // namespace coretest
