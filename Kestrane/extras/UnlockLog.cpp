#include "Kestrane/extras/UnlockLog.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "Kestrane/account/WatchLog.h"
#include "Kestrane/extras/JsonRecord.h"
#include "Kestrane/extras/KeptAside.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

namespace vestagon {

using platform::Date;
using platform::Json;
using platform::Private;
using platform::UUID;

namespace {

constexpr int kKeptDays = 30;
constexpr double kKeptSecondsWithoutCalendar = 2592000;

Date cutoff(Date now, const std::string& timeZone) {
    std::unique_ptr<icu::TimeZone> zone(timeZone.empty()
                                            ? icu::TimeZone::createDefault()
                                            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    UErrorCode status = U_ZERO_ERROR;
    if (zone) {
        icu::GregorianCalendar calendar(zone.release(), status);
        if (U_SUCCESS(status)) {
            calendar.setTime(now.since1970() * 1000.0, status);
            calendar.add(UCAL_DATE, -kKeptDays, status);
            UDate ms = calendar.getTime(status);
            if (U_SUCCESS(status)) return Date::fromSince1970(ms / 1000.0);
        }
    }
    return now.adding(-kKeptSecondsWithoutCalendar);
}

// Unlock ids in the order of their bytes, at the cost of one memcmp: a launch may sort a hundred thousand.
int compareIds(const UUID& a, const UUID& b) {
    return std::memcmp(a.bytes().data(), b.bytes().data(), a.bytes().size());
}

}  // namespace

UnlockLog::UnlockLog(std::optional<std::filesystem::path> file_, std::shared_ptr<platform::Defaults> defaults,
                     std::function<Date()> now, std::string timeZone)
    : file(std::move(file_)),
      defaults_(std::move(defaults)),
      now_(now ? std::move(now) : [] { return Date::now(); }),
      timeZone_(std::move(timeZone)) {
    includeOwn.set(defaults_ && defaults_->boolForKey(includeOwnKey));
    load();
}

constinit platform::SharedInstance<UnlockLog> UnlockLog::instance{[] {
    return std::make_shared<UnlockLog>(platform::applicationSupportFolder() / "unlock-log.json",
                                       platform::Defaults::standardShared());
}};

std::vector<UnlockLogEntry> UnlockLog::trim(std::vector<UnlockLogEntry> list, Date now, const std::string& timeZone) {
    Date from = cutoff(now, timeZone);
    std::erase_if(list, [&](const UnlockLogEntry& e) { return e.at < from; });
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.at > b.at; });
    if (list.size() > mostEntries) list.resize(mostEntries);
    return list;
}

std::string UnlockLog::encode(const std::vector<UnlockLogEntry>& list) {
    Json array = Json::array();
    for (const auto& e : list)
        array.push_back(platform::JsonWriter()
                            .add("id", e.id.uuidString())
                            .add("at", e.at.secondsSince2001)
                            .add("outcome", text(e.outcome))
                            .add("wrongTries", e.wrongTries)
                            .json());
    return platform::dump(array);
}

std::optional<std::vector<UnlockLogEntry>> UnlockLog::decode(std::string_view text) {
    auto json = platform::parseJson(text);
    if (!json || !json->is_array()) return std::nullopt;
    std::vector<UnlockLogEntry> out;
    for (const auto& element : *json) {
        JsonRecord record(element);
        auto id = record.string("id", UUID::parse);
        auto at = record.number("at");
        auto outcome = record.string("outcome", unlockLogOutcomeFrom);
        auto tries = record.integer("wrongTries");
        if (!record.ok()) return std::nullopt;
        out.push_back({*id, Date::fromSince2001(*at), *outcome, *tries});
    }
    return out;
}

void UnlockLog::load() {
    if (!file) return;
    auto read = platform::readFile(*file, platform::maxRecordFileBytes);
    if (!read.ok()) {
        if (!read.missing()) {
            keepAsideBeforeSave_ = true;
            watchLog().error("unlock log: {} can't be read; it is kept aside before the next save", Private(*file));
        }
        return;
    }
    auto list = decode(platform::stringFrom(*read.data));
    if (!list) {
        keepAsideBeforeSave_ = true;
        watchLog().error("unlock log: the file can't be read as a log; it is kept aside before the next save");
        return;
    }
    entries.set(trim(std::move(*list), now_(), timeZone_));
}

bool UnlockLog::save() {
    if (!file) return true;
    (void)platform::makeFolder(file->parent_path());  // a failure shows in the write
    if (keepAsideBeforeSave_) {
        if (!keepAside(*file, "unlock log")) return false;
        keepAsideBeforeSave_ = false;
    }
    auto written = platform::writeFileAtomically(*file, encode(entries.get()));
    if (!written.ok()) watchLog().error("unlock log: not saved: {}", Private(written.message));
    return written.ok();
}

void UnlockLog::setIncludeOwn(bool on) {
    includeOwn.set(on);
    if (defaults_) defaults_->setBool(includeOwnKey, on);
}

void UnlockLog::record(const UUID& id, Date at, UnlockLogEntry::Outcome outcome, std::int64_t wrongTries) {
    recordAll({{id, at, outcome, wrongTries}});
}

void UnlockLog::recordAll(const std::vector<UnlockLogEntry>& lines) {
    // The lines by id, each id's in the order given: its last one wins, as it would recorded one after another.
    // Sorted rather than hashed: a launch may log a hundred thousand at once.
    std::vector<std::size_t> byId(lines.size());
    std::iota(byId.begin(), byId.end(), std::size_t{0});
    std::sort(byId.begin(), byId.end(), [&](std::size_t a, std::size_t b) {
        const int order = compareIds(lines[a].id, lines[b].id);
        return order == 0 ? a < b : order < 0;
    });
    std::vector<std::size_t> added;
    for (std::size_t k = 0; k < byId.size(); ++k) {
        const auto& line = lines[byId[k]];
        if (k + 1 < byId.size() && compareIds(lines[byId[k + 1]].id, line.id) == 0) continue;
        // The owner's own unlock only takes its earlier line away, unless the log includes them.
        if (line.outcome == UnlockLogEntry::Outcome::confirmed && !includeOwn.get()) continue;
        added.push_back(byId[k]);
    }
    // No more than the log keeps can stay of them: the newest, in the order given.
    if (added.size() > mostEntries) {
        auto newer = [&](std::size_t a, std::size_t b) {
            if (lines[a].at > lines[b].at) return true;
            return !(lines[b].at > lines[a].at) && a < b;
        };
        std::nth_element(added.begin(), added.begin() + mostEntries, added.end(), newer);
        added.resize(mostEntries);
    }
    std::sort(added.begin(), added.end());

    auto list = entries.get();
    const auto before = list.size();
    std::erase_if(list, [&](const UnlockLogEntry& e) {
        auto it = std::lower_bound(byId.begin(), byId.end(), e.id,
                                   [&](std::size_t i, const UUID& id) { return compareIds(lines[i].id, id) < 0; });
        return it != byId.end() && compareIds(lines[*it].id, e.id) == 0;
    });
    for (auto i : added) list.push_back(lines[i]);
    if (added.empty() && list.size() == before) return;
    entries.set(added.empty() ? std::move(list) : trim(std::move(list), now_(), timeZone_));
    (void)save();  // save() logs a failed write
}

void UnlockLog::prune() {
    auto trimmed = trim(entries.get(), now_(), timeZone_);
    if (trimmed == entries.get()) return;
    entries.set(std::move(trimmed));
    (void)save();  // save() logs a failed write
}

}  // namespace vestagon
