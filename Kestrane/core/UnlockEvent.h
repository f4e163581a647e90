#pragma once
// The record of one unlock of the computer while the guard was on, of a trigger handled like one (a
// watched item opened, the owner back from idle, power pulled, lid closed), or of a wrong owner-proof try
// made while no unlock was in hand. Kept in state.json; every unlock view, the e-mail alert, the check-in
// watch and the web vault are fed from it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/capture/UnlockLocation.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UUID.h"

namespace vestagon {

struct UnlockEvent {
    /// What set an unlock off: the trigger kind ("watched-file", "idle-return", ...) and the name shown.
    struct Trigger {
        std::string kind;
        std::string name;

        platform::Json toJson() const;
        static std::optional<Trigger> fromJson(const platform::Json& value);
        bool operator==(const Trigger&) const = default;
    };

    enum class AlertState { none, queued, sent, rejected };
    enum class VaultState { none, queued, saved, rejected };
    enum class PhotoProblem { cameraDenied, cameraFailed, dark, closedEarly };
    enum class PhoneSeen { near, away, unsure };

    /// One photo or clip on its way to the web vault.
    struct VaultPhoto {
        enum class State { waiting, queued, saved, rejected };
        /// wrongPIN covers both the PIN and the answer; wrongPassword is read and kept, never made here.
        enum class Kind { unlock, wrongPIN, wrongPassword };

        std::string file;
        platform::UUID id;
        platform::Date takenAt;
        Kind kind = Kind::unlock;
        State state = State::waiting;

        platform::Json toJson() const;
        static std::optional<VaultPhoto> fromJson(const platform::Json& value);
        bool operator==(const VaultPhoto&) const = default;
    };

    /// The photo the confirm view shows for the unlock.
    struct HeadlinePhoto {
        std::string file;
        platform::Date takenAt;
        bool ofOpening = false;
        bool operator==(const HeadlinePhoto&) const = default;
    };

    // `id` and `date` are fixed when the record is made; the rest changes as the unlock goes on.
    platform::UUID id;
    platform::Date date;
    std::vector<std::string> photoFiles;
    std::int64_t wrongPINs = 0;
    std::int64_t wrongAnswers = 0;
    AlertState alert = AlertState::none;
    VaultState vault = VaultState::none;
    std::vector<VaultPhoto> vaultPhotos;
    std::optional<PhotoProblem> photoProblem;  // stored under "reason"
    bool resolved = false;
    bool photoPending = false;
    std::optional<std::string> videoFile;
    std::optional<UnlockLocation> location;
    std::optional<Trigger> trigger;
    std::optional<PhoneSeen> phone;
    std::int64_t watchedOpenings = 0;
    bool attemptOnly = false;
    std::vector<Trigger> alsoOpened;
    std::vector<std::string> openingPhotos;
    std::vector<std::string> openingClips;

    UnlockEvent() = default;
    UnlockEvent(platform::UUID id_, platform::Date date_) : id(id_), date(date_) {}

    /// Written in the stored key order; defaults that read back the same are left out. A location whose
    /// coordinates are not finite numbers cannot be written and is left out, the rest of the unlock kept.
    platform::Json toJson() const;
    /// None when the record cannot be read (each key has its own rule: some fall back to a default).
    static std::optional<UnlockEvent> fromJson(const platform::Json& value);

    /// Appends the names, with one waiting vault entry per name, taken at `at`.
    void addPhotos(const std::vector<std::string>& files, VaultPhoto::Kind kind, platform::Date at);
    /// Gives every photo past the vault entries an entry of its own, dated with the record's date.
    void addMissingVaultPhotos();
    /// What the vault entries add up to: queued while any waits or travels, else rejected when any was
    /// refused, else saved (also for none).
    VaultState photosVaultState() const;
    /// Every file of the unlock: the photos, the clip, the clips of later openings.
    std::vector<std::string> files() const;
    /// The openings to list besides the one that set the unlock off.
    std::vector<Trigger> otherOpenings() const;
    std::optional<HeadlinePhoto> headlinePhoto() const;
    /// A clip was taken at or after the headline photo.
    bool clipFollowsPhoto() const;

    /// The number for the unlock's next photo file: past every number its photos already use, so that a
    /// gap left by a failed write never makes a new photo replace a kept one.
    std::int64_t nextPhotoNumber() const;

    bool operator==(const UnlockEvent&) const = default;
};

std::string_view text(UnlockEvent::AlertState value);
std::string_view text(UnlockEvent::VaultState value);
std::string_view text(UnlockEvent::PhotoProblem value);
std::string_view text(UnlockEvent::PhoneSeen value);
std::string_view text(UnlockEvent::VaultPhoto::State value);
std::string_view text(UnlockEvent::VaultPhoto::Kind value);

/// Exact readers of the text values; none for any other text.
std::optional<UnlockEvent::AlertState> alertStateFrom(std::string_view text);

}  // namespace vestagon

template <>
struct std::hash<vestagon::UnlockEvent::Trigger> {
    std::size_t operator()(const vestagon::UnlockEvent::Trigger& trigger) const noexcept;
};
template <>
struct std::hash<vestagon::UnlockEvent::VaultPhoto> {
    std::size_t operator()(const vestagon::UnlockEvent::VaultPhoto& photo) const noexcept;
};
template <>
struct std::hash<vestagon::UnlockEvent> {
    std::size_t operator()(const vestagon::UnlockEvent& event) const noexcept;
};
