#include "Kestrane/core/UnlockEvent.h"

#include <algorithm>
#include <charconv>

#include "Kestrane/core/RecordJson.h"

namespace vestagon {

using platform::Json;
using platform::JsonWriter;
using namespace records;

namespace {

using Event = UnlockEvent;
using Photo = UnlockEvent::VaultPhoto;

constexpr EnumTexts<Event::AlertState, 4> kAlertStates{{{{Event::AlertState::none, "none"},
                                                         {Event::AlertState::queued, "queued"},
                                                         {Event::AlertState::sent, "sent"},
                                                         {Event::AlertState::rejected, "rejected"}}}};
constexpr EnumTexts<Event::VaultState, 4> kVaultStates{{{{Event::VaultState::none, "none"},
                                                         {Event::VaultState::queued, "queued"},
                                                         {Event::VaultState::saved, "saved"},
                                                         {Event::VaultState::rejected, "rejected"}}}};
constexpr EnumTexts<Event::PhotoProblem, 4> kPhotoProblems{{{{Event::PhotoProblem::cameraDenied, "camera_denied"},
                                                             {Event::PhotoProblem::cameraFailed, "camera_failed"},
                                                             {Event::PhotoProblem::dark, "dark"},
                                                             {Event::PhotoProblem::closedEarly, "closed_early"}}}};
constexpr EnumTexts<Event::PhoneSeen, 3> kPhoneSeen{
    {{{Event::PhoneSeen::near, "near"}, {Event::PhoneSeen::away, "away"}, {Event::PhoneSeen::unsure, "unsure"}}}};
constexpr EnumTexts<Photo::State, 4> kPhotoStates{{{{Photo::State::waiting, "waiting"},
                                                    {Photo::State::queued, "queued"},
                                                    {Photo::State::saved, "saved"},
                                                    {Photo::State::rejected, "rejected"}}}};
constexpr EnumTexts<Photo::Kind, 3> kPhotoKinds{{{{Photo::Kind::unlock, "unlock"},
                                                  {Photo::Kind::wrongPIN, "wrong-pin"},
                                                  {Photo::Kind::wrongPassword, "wrong-password"}}}};

Json textJson(std::string_view value) { return Json(std::string(value)); }

/// Every element must read, or the whole list fails.
template <class T>
std::optional<std::vector<T>> listFrom(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<T> items;
    items.reserve(value.size());
    for (const Json& element : value) {
        auto item = T::fromJson(element);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

template <class T>
Json listJson(const std::vector<T>& items) {
    Json list = Json::array();
    for (const auto& item : items) list.push_back(item.toJson());
    return list;
}

/// The n of "<id>-<n>.jpg", for the photo names of one unlock. Numbers of more than 18 digits are never
/// written here, and their successor may not fit: such a name counts as a foreign one.
std::optional<std::int64_t> photoNumber(std::string_view name, std::string_view id) {
    constexpr std::string_view suffix = ".jpg";
    if (name.size() <= id.size() + 1 + suffix.size()) return std::nullopt;
    if (name.substr(0, id.size()) != id || name[id.size()] != '-' || !name.ends_with(suffix)) return std::nullopt;
    std::string_view digits = name.substr(id.size() + 1, name.size() - id.size() - 1 - suffix.size());
    if (digits.size() > 18) return std::nullopt;
    std::int64_t n = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size() || n < 0) return std::nullopt;
    return n;
}

}  // namespace

std::string_view text(Event::AlertState value) { return kAlertStates.text(value); }
std::string_view text(Event::VaultState value) { return kVaultStates.text(value); }
std::string_view text(Event::PhotoProblem value) { return kPhotoProblems.text(value); }
std::string_view text(Event::PhoneSeen value) { return kPhoneSeen.text(value); }
std::string_view text(Photo::State value) { return kPhotoStates.text(value); }
std::string_view text(Photo::Kind value) { return kPhotoKinds.text(value); }
std::optional<Event::AlertState> alertStateFrom(std::string_view value) { return kAlertStates.value(value); }

// Trigger

Json Event::Trigger::toJson() const {
    JsonWriter out;
    out.add("kind", kind).add("name", name);
    return std::move(out).json();
}

std::optional<Event::Trigger> Event::Trigger::fromJson(const Json& value) {
    auto kind = platform::readString(value, "kind");
    auto name = platform::readString(value, "name");
    if (!kind || !name) return std::nullopt;
    return Trigger{*kind, *name};
}

// VaultPhoto

Json Photo::toJson() const {
    JsonWriter out;
    out.add("file", file)
        .add("id", uuidJson(id))
        .add("takenAt", dateJson(takenAt))
        .add("kind", textJson(text(kind)))
        .add("state", textJson(text(state)));
    return std::move(out).json();
}

std::optional<Photo> Photo::fromJson(const Json& value) {
    auto file = platform::readString(value, "file");
    auto id = readUUID(value, "id");
    auto takenAt = readDate(value, "takenAt");
    // A kind this program doesn't know is still a photo of the unlock; a kind that isn't text is damage.
    auto kind = platform::readString(value, "kind");
    auto state = kPhotoStates.read(value, "state");
    if (!file || !id || !takenAt || !kind || !state) return std::nullopt;
    return Photo{*file, *id, *takenAt, kPhotoKinds.value(*kind).value_or(Kind::unlock), *state};
}

// UnlockEvent

Json Event::toJson() const {
    JsonWriter out;
    out.add("id", uuidJson(id))
        .add("date", dateJson(date))
        .add("photoFiles", stringsJson(photoFiles))
        .add("wrongPINs", wrongPINs)
        .add("wrongAnswers", wrongAnswers)
        .add("alert", textJson(text(alert)))
        .add("vault", textJson(text(vault)))
        .add("vaultPhotos", listJson(vaultPhotos));
    if (photoProblem) out.add("reason", textJson(text(*photoProblem)));
    out.add("resolved", Json(resolved));
    out.add("videoFile", videoFile);
    if (location && location->hasFiniteCoordinates()) out.add("location", location->toJson());
    if (trigger) out.add("trigger", trigger->toJson());
    if (phone) out.add("iPhone", textJson(text(*phone)));
    if (watchedOpenings != 0) out.add("watchedOpenings", watchedOpenings);
    if (attemptOnly) out.add("attemptOnly", Json(true));
    if (photoPending) out.add("photoPending", Json(true));
    if (!alsoOpened.empty()) out.add("alsoOpened", listJson(alsoOpened));
    if (!openingPhotos.empty()) out.add("openingPhotos", stringsJson(openingPhotos));
    if (!openingClips.empty()) out.add("openingClips", stringsJson(openingClips));
    return std::move(out).json();
}

std::optional<Event> Event::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;

    // Keys whose damage makes the record unreadable.
    auto id = readUUID(value, "id");
    auto date = readDate(value, "date");
    auto photos = readStrings(value, "photoFiles");
    if (!id || !date || !photos) return std::nullopt;
    Event event(*id, *date);
    event.photoFiles = std::move(*photos.value);

    auto pins = platform::readInt(value, "wrongPINs");
    auto answers = platform::readInt(value, "wrongAnswers");
    auto alert = kAlertStates.read(value, "alert");
    auto vault = kVaultStates.read(value, "vault");
    auto vaultPhotos = readMember<std::vector<Photo>>(value, "vaultPhotos", listFrom<Photo>);
    auto resolved = platform::readBool(value, "resolved");
    auto videoFile = platform::readString(value, "videoFile");
    for (JsonState state :
         {pins.state, answers.state, alert.state, vault.state, vaultPhotos.state, resolved.state, videoFile.state})
        if (state == JsonState::wrongType) return std::nullopt;
    event.wrongPINs = pins.valueOr(0);
    event.wrongAnswers = answers.valueOr(0);
    event.alert = alert.valueOr(AlertState::none);
    event.vault = vault.valueOr(VaultState::none);
    if (vaultPhotos) event.vaultPhotos = std::move(*vaultPhotos.value);
    // Records from before the key existed were all settled.
    event.resolved = resolved.valueOr(true);
    event.videoFile = std::move(videoFile.value);

    // Keys whose damage only costs the key itself.
    event.photoProblem = kPhotoProblems.read(value, "reason").value;
    if (const Json* location = platform::findMember(value, "location"))
        event.location = UnlockLocation::fromJson(*location);
    if (const Json* trigger = platform::findMember(value, "trigger")) event.trigger = Trigger::fromJson(*trigger);
    event.phone = kPhoneSeen.read(value, "iPhone").value;
    event.watchedOpenings = platform::readInt(value, "watchedOpenings").valueOr(0);
    event.attemptOnly = platform::readBool(value, "attemptOnly").valueOr(false);
    event.photoPending = platform::readBool(value, "photoPending").valueOr(false);
    if (const Json* opened = platform::findMember(value, "alsoOpened"))
        event.alsoOpened = listFrom<Trigger>(*opened).value_or(std::vector<Trigger>{});
    event.openingPhotos = readStrings(value, "openingPhotos").valueOr({});
    event.openingClips = readStrings(value, "openingClips").valueOr({});
    return event;
}

void Event::addPhotos(const std::vector<std::string>& files, Photo::Kind kind, platform::Date at) {
    for (const auto& file : files) {
        photoFiles.push_back(file);
        vaultPhotos.push_back(Photo{file, platform::UUID::random(), at, kind, Photo::State::waiting});
    }
}

void Event::addMissingVaultPhotos() {
    for (std::size_t i = vaultPhotos.size(); i < photoFiles.size(); ++i)
        vaultPhotos.push_back(
            Photo{photoFiles[i], platform::UUID::random(), date, Photo::Kind::unlock, Photo::State::waiting});
}

Event::VaultState Event::photosVaultState() const {
    auto any = [this](Photo::State state) {
        return std::any_of(vaultPhotos.begin(), vaultPhotos.end(),
                           [state](const Photo& p) { return p.state == state; });
    };
    if (any(Photo::State::waiting) || any(Photo::State::queued)) return VaultState::queued;
    if (any(Photo::State::rejected)) return VaultState::rejected;
    return VaultState::saved;
}

std::vector<std::string> Event::files() const {
    std::vector<std::string> all = photoFiles;
    if (videoFile) all.push_back(*videoFile);
    all.insert(all.end(), openingClips.begin(), openingClips.end());
    return all;
}

std::vector<Event::Trigger> Event::otherOpenings() const {
    if (trigger || alsoOpened.empty()) return alsoOpened;
    return {alsoOpened.begin() + 1, alsoOpened.end()};
}

std::optional<Event::HeadlinePhoto> Event::headlinePhoto() const {
    if (openingPhotos.empty()) {
        if (photoFiles.empty()) return std::nullopt;
        return HeadlinePhoto{photoFiles.front(), date, trigger.has_value()};
    }
    const std::string& last = openingPhotos.back();
    auto entry = std::find_if(vaultPhotos.begin(), vaultPhotos.end(), [&](const Photo& p) { return p.file == last; });
    return HeadlinePhoto{last, entry == vaultPhotos.end() ? date : entry->takenAt, true};
}

bool Event::clipFollowsPhoto() const {
    std::vector<std::string> clips;
    if (videoFile) clips.push_back(*videoFile);
    clips.insert(clips.end(), openingClips.begin(), openingClips.end());
    if (clips.empty()) return false;
    auto headline = headlinePhoto();
    if (!headline) return true;
    return std::any_of(vaultPhotos.begin(), vaultPhotos.end(), [&](const Photo& p) {
        return std::find(clips.begin(), clips.end(), p.file) != clips.end() && p.takenAt >= headline->takenAt;
    });
}

std::int64_t Event::nextPhotoNumber() const {
    std::string ownID = id.uuidString();
    auto next = static_cast<std::int64_t>(photoFiles.size());
    for (const auto& name : photoFiles)
        if (auto n = photoNumber(name, ownID); n && *n >= next) next = *n + 1;
    return next;
}

}  // namespace vestagon

std::size_t std::hash<vestagon::UnlockEvent::Trigger>::operator()(
    const vestagon::UnlockEvent::Trigger& t) const noexcept {
    std::size_t seed = 0;
    vestagon::records::mixHash(seed, std::hash<std::string>{}(t.kind));
    vestagon::records::mixHash(seed, std::hash<std::string>{}(t.name));
    return seed;
}

std::size_t std::hash<vestagon::UnlockEvent::VaultPhoto>::operator()(
    const vestagon::UnlockEvent::VaultPhoto& p) const noexcept {
    std::size_t seed = 0;
    vestagon::records::mixHash(seed, std::hash<std::string>{}(p.file));
    vestagon::records::mixHash(seed, std::hash<platform::UUID>{}(p.id));
    vestagon::records::mixHash(seed, std::hash<platform::Date>{}(p.takenAt));
    vestagon::records::mixHash(seed, static_cast<std::size_t>(p.kind));
    vestagon::records::mixHash(seed, static_cast<std::size_t>(p.state));
    return seed;
}

std::size_t std::hash<vestagon::UnlockEvent>::operator()(const vestagon::UnlockEvent& e) const noexcept {
    using vestagon::records::mixHash;
    std::size_t seed = 0;
    auto mixOptional = [&seed](const auto& value) {
        using T = std::decay_t<decltype(*value)>;
        mixHash(seed, value ? std::hash<T>{}(*value) + 1 : 0);
    };
    auto mixList = [&seed](const auto& list) {
        using T = typename std::decay_t<decltype(list)>::value_type;
        mixHash(seed, list.size());
        for (const auto& item : list) mixHash(seed, std::hash<T>{}(item));
    };
    mixHash(seed, std::hash<platform::UUID>{}(e.id));
    mixHash(seed, std::hash<platform::Date>{}(e.date));
    mixList(e.photoFiles);
    mixHash(seed, std::hash<std::int64_t>{}(e.wrongPINs));
    mixHash(seed, std::hash<std::int64_t>{}(e.wrongAnswers));
    mixHash(seed, static_cast<std::size_t>(e.alert));
    mixHash(seed, static_cast<std::size_t>(e.vault));
    mixList(e.vaultPhotos);
    mixOptional(e.photoProblem);
    mixHash(seed, e.resolved);
    mixHash(seed, e.photoPending);
    mixOptional(e.videoFile);
    mixOptional(e.location);
    mixOptional(e.trigger);
    mixOptional(e.phone);
    mixHash(seed, std::hash<std::int64_t>{}(e.watchedOpenings));
    mixHash(seed, e.attemptOnly);
    mixList(e.alsoOpened);
    mixList(e.openingPhotos);
    mixList(e.openingClips);
    return seed;
}
