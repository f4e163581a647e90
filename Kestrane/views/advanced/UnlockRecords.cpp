#include "Kestrane/views/advanced/UnlockRecords.h"

#include <algorithm>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "Kestrane/design/EventWording.h"
#include "Kestrane/extras/ScheduleTime.h"
#include "shared/TextLocale.h"

namespace vestagon {

namespace {

using platform::ui::Bitmap;

/// A calendar in the locale and time zone dates are worded in; none when ICU cannot make one.
std::unique_ptr<icu::Calendar> wordingCalendar() {
    const TextLocale t = currentTextLocale();
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(t.timeZone));
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(zone, icu::Locale(t.locale.c_str()), status));
    if (U_FAILURE(status)) return nullptr;
    return cal;
}

}  // namespace

UnlockEntry unlockEntry(const UnlockEvent& event, const PhotoReader& photo, platform::ObservableObject* arrivals) {
    const OpeningLines lines = openingLines(event);
    std::optional<std::string> file;
    if (!event.photoFiles.empty()) file = event.photoFiles.front();
    return {
        .id = event.id,
        .image = [photo, file]() -> std::optional<Bitmap> {
            if (!file || !photo) return std::nullopt;
            return photo(*file);
        },
        .imageArrivals = file&& photo ? arrivals : nullptr,
        .date = event.date,
        .wrongPINs = event.wrongPINs,
        .wrongAnswers = event.wrongAnswers,
        .problem = photoProblemWords(event.photoProblem),
        .opened = lines.headline,
        .openedTimes = lines.openedTimes,
        .alsoOpened = lines.alsoOpened,
        .videos = static_cast<std::int64_t>(event.openingClips.size()) + (event.videoFile ? 1 : 0),
    };
}

std::vector<UnlockEntry> unlockEntries(const std::vector<UnlockEvent>& events, const PhotoReader& photo,
                                       platform::ObservableObject* arrivals) {
    std::vector<UnlockEntry> entries;
    entries.reserve(events.size());
    for (const auto& e : events) entries.push_back(unlockEntry(e, photo, arrivals));
    return entries;
}

std::vector<UnlocksPaneLayout::Group> dayGroups(const std::vector<UnlockEntry>& entries, platform::Date now) {
    std::vector<const UnlockEntry*> sorted;
    sorted.reserve(entries.size());
    for (const auto& e : entries) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const UnlockEntry* a, const UnlockEntry* b) { return a->date > b->date; });
    const auto calendar = wordingCalendar();
    std::vector<UnlocksPaneLayout::Group> groups;
    // The last group's day start as the calendar gave it. Newest first, a date not before it falls in that
    // day: the calendar is asked once per day rather than once per unlock.
    std::optional<platform::Date> dayStart;
    for (const UnlockEntry* e : sorted) {
        if (dayStart && e->date >= *dayStart) {
            groups.back().ids.push_back(e->id);
            continue;
        }
        // The day's start is the group's identity; when the calendar cannot give it, the date stands in.
        platform::Date day = e->date;
        dayStart = calendar ? schedulecalendar::startOfDay(e->date, *calendar) : std::nullopt;
        if (dayStart) day = *dayStart;
        if (!groups.empty() && groups.back().day == day) {
            groups.back().ids.push_back(e->id);
            continue;
        }
        groups.push_back({.title = daySectionTitle(e->date, now), .ids = {e->id}, .day = day});
    }
    return groups;
}

void fillDetailPhoto(EventDetailLayout::State& state, const UnlockEvent& event, const PhotoReader& photo) {
    if (!event.photoFiles.empty() && photo) state.image = photo(event.photoFiles.front());
    if (state.image && !*state.image) {
        state.image.reset();
        state.photoComing = true;
    }
    state.problem = photoProblemWords(event.photoProblem);
    if (!state.problem && !state.image && !state.photoComing)
        state.problem = photoProblemWords(UnlockEvent::PhotoProblem::cameraFailed);
}

UnlocksPaneLayout::Detail unlockDetail(const UnlockEvent& event, const UnlockDetailSources& sources) {
    const OpeningLines lines = openingLines(event);
    UnlocksPaneLayout::Detail d;
    fillDetailPhoto(d.event, event, sources.photo);
    d.event.date = event.date;
    d.event.opened = lines.headline;
    d.event.openedTimes = lines.openedTimes;
    d.event.alsoOpened = joinedNames(event.otherOpenings());
    d.event.isOpening = event.trigger.has_value() || !event.openingClips.empty();
    d.event.location = event.location;
    d.event.showsClip = sources.hasPlayer;

    if (event.attemptOnly || !event.trigger) d.headline = unlockHeadline(event.attemptOnly);
    d.thenOpened = !event.trigger.has_value();
    const UnlockEvent::Trigger* item = event.trigger              ? &*event.trigger
                                       : event.alsoOpened.empty() ? nullptr
                                                                  : &event.alsoOpened.front();
    if (item)
        d.openedName = openedItemWords(item->kind, item->name,
                                       tripwirePlace(item->kind, item->name, sources.tripwires));
    d.clipHasSound = sources.clipsWithSound.contains(event.id);
    d.emailLine = alertMailState(text(event.alert), sources.email);
    d.vaultState = vaultSaveState(text(event.vault));
    d.wrongTries = wrongPinWords(static_cast<int>(event.wrongPINs), static_cast<int>(event.wrongAnswers));
    d.canOpenVault = event.vault == UnlockEvent::VaultState::saved;
    d.hasPhoto = !event.photoFiles.empty();
    if (d.event.photoComing && sources.photoArrivals) {
        d.comingPhoto = [photo = sources.photo, file = event.photoFiles.front()] {
            auto bitmap = photo(file);
            return bitmap ? *bitmap : Bitmap();
        };
        d.photoArrivals = sources.photoArrivals;
    }
    return d;
}

}  // namespace vestagon
