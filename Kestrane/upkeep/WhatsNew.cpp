#include "Kestrane/upkeep/WhatsNew.h"

#include <array>
#include <charconv>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"

namespace vestagon {

namespace {

using Place = WhatsNew::Place;
using Item = WhatsNew::Item;

constexpr std::array<std::pair<Place, std::string_view>, 7> placeNames{{{Place::watchList, "watchList"},
                                                                        {Place::silenced, "silenced"},
                                                                        {Place::updates, "updates"},
                                                                        {Place::startAtLogin, "startAtLogin"},
                                                                        {Place::alarm, "alarm"},
                                                                        {Place::schedule, "schedule"},
                                                                        {Place::unlockLog, "unlockLog"}}};

Item item(std::string id, std::string title, std::string detail, std::optional<DripFeature> feature = std::nullopt,
          bool selfUpdatingOnly = false, std::optional<Place> place = std::nullopt,
          std::optional<std::string> button = std::nullopt) {
    return {std::move(id), std::move(title), std::move(detail), feature, selfUpdatingOnly, place, std::move(button)};
}

bool eligible(const Item& item, const std::set<DripFeature>& features, bool selfUpdating) {
    return (!item.selfUpdatingOnly || selfUpdating) && (!item.feature || features.count(*item.feature));
}

std::vector<Item> keptItems(const std::vector<const WhatsNew::Release*>& releases,
                            const std::set<DripFeature>& features, bool selfUpdating) {
    std::vector<Item> kept;
    for (const auto* release : releases)
        for (const auto& i : release->items)
            if (eligible(i, features, selfUpdating)) kept.push_back(i);
    return kept;
}

}  // namespace

const std::vector<WhatsNew::Release>& WhatsNew::releases() {
    static const std::vector<Release> table{
        {"1.2",
         {item("watched", "Watched files, folders and apps",
               "Whoever opens a file or app you watch while Vestagon is on is photographed just as at an unlock, with "
               "a 5-second video unless you've switched video off. For a folder, opening a file directly inside it "
               "counts; Vestagon notices opens by any app, previews and search indexers included, and can't watch "
               "cloud storage yet.",
               DripFeature::watched, false, Place::watchList, "Choose what to watch"),
          item("tripwires", "Tripwire files",
               "A tripwire is a decoy file Vestagon puts in a folder you choose. If anyone opens it "
               "while Vestagon is on, they're photographed and the alert names the file, by email too if you "
               "have email alerts on.",
               DripFeature::tripwires, false, Place::watchList, "Open the watch list"),
          item("backstop", "If Vestagon is silenced",
               "With email alerts on, if your computer is switched off, loses its connection or Vestagon is force-quit "
               "during an unlock, our service emails the alert for you. Separately, if it hears nothing from Vestagon "
               "for about 12 minutes while it's on, it emails you even with email alerts off; sleep, a closed lid, "
               "shutting down, restarting, logging out and installing an update don't count.",
               DripFeature::backstop, false, Place::silenced, "Open this setting"),
          item("otherDevices", "Notices on your other computers",
               "When Vestagon is turned on or off on one of your computers, your other computers on Vestagon 1.2 "
               "signed in with "
               "the same email get a notice, listed in Unlocks under Your other devices. Quitting it or restarting the "
               "computer sends none; a force-quit while it's on shows up later as Vestagon went quiet, and only "
               "with If "
               "Vestagon is silenced switched on.",
               DripFeature::otherDevices),
          item("updates", "Updates install themselves",
               "A downloaded update installs straight away while Vestagon is off, or once you lock your computer or "
               "its "
               "display sleeps while it's on, never as the lid closes. If someone unlocks your computer during the "
               "install, that unlock still counts.",
               std::nullopt, true, Place::updates, "See updates"),
          item("startAtLogin", "Starts at login when you turn it on",
               "Turning Vestagon on also sets it to start at login if it's installed under /usr, /opt or ~/.local (it "
               "adds an autostart entry for your desktop), so after a restart it's back on without you opening it. The "
               "first login after the computer starts up, restarts or logs out is never photographed.",
               std::nullopt, false, Place::startAtLogin, "Show in Settings")}},
        {"1.4",
         {item("fullWindow", "A full window, if you want one",
               "Turn on the Advanced view in Settings for a full window with a sidebar: your dashboard, unlocks and "
               "devices. Switch back to the simple view any time."),
          item("clipFits", "The video, in your web vault",
               "The email alert now carries the photo and says where the 5-second video is: your web vault, when it "
               "is on. Computers whose camera records large files no longer lose the video.")}},
        {"1.5",
         {item("fullWindowDefault", "The full window, first",
               "The full window with a sidebar is now the default view. The simple view is one click away at the "
               "top."),
          item("checkIn", "Check in when you come back",
               "If your computer is left unlocked and untouched while Vestagon is on, the next key or click can be "
               "treated "
               "like an unlock: a photo, then Was this you? Choose how long in Settings."),
          item("schedule", "A schedule that turns Vestagon on",
               "Choose days and a time for Vestagon to turn itself on. A schedule only ever turns Vestagon on, never "
               "off.",
               std::nullopt, false, Place::schedule, "Set a schedule"),
          item("unlockLog", "An unlock log",
               "A list of the unlocks Vestagon saw while it was on in the last 30 days, and how each ended, behind the "
               "same check as your photos. Your own confirmed unlocks are left out unless you choose.",
               std::nullopt, false, Place::unlockLog, "Open the unlock log"),
          item("quitCheck", "A stricter quit check",
               "While Vestagon is on, only your computer logging out, restarting or shutting down now skips the "
               "quit check. "
               "Like any Linux app, it can still be force-quit.")}},
    };
    return table;
}

std::string_view WhatsNew::text(Place place) {
    for (const auto& [p, name] : placeNames)
        if (p == place) return name;
    return {};
}

std::optional<WhatsNew::Place> WhatsNew::placeFrom(std::string_view value) {
    for (const auto& [p, name] : placeNames)
        if (name == value) return p;
    return std::nullopt;
}

std::string WhatsNew::runningVersion() { return platform::Bundle::main().shortVersion().value_or("0"); }

std::vector<long long> WhatsNew::versionParts(std::string_view version) {
    std::vector<long long> parts;
    while (!version.empty()) {
        auto dot = version.find('.');
        std::string_view piece = version.substr(0, dot);
        version.remove_prefix(dot == std::string_view::npos ? version.size() : dot + 1);
        if (piece.empty()) continue;
        std::size_t digits = 0;
        while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9') ++digits;
        long long value = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + digits, value);
        parts.push_back(digits > 0 && error == std::errc() && end == piece.data() + digits ? value : 0);
    }
    return parts;
}

int WhatsNew::compareVersions(std::string_view a, std::string_view b) {
    auto pa = versionParts(a), pb = versionParts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        long long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool WhatsNew::sameLine(std::string_view a, std::string_view b) {
    auto pa = versionParts(a), pb = versionParts(b);
    for (std::size_t i = 0; i < 2; ++i)
        if ((i < pa.size() ? pa[i] : 0) != (i < pb.size() ? pb[i] : 0)) return false;
    return true;
}

std::optional<WhatsNew::Sheet> WhatsNew::versionSheet(const std::string& running, const std::set<DripFeature>& features,
                                                      bool selfUpdating) {
    std::vector<const Release*> chosen;
    for (const auto& release : releases())
        if (compareVersions(release.version, running) <= 0 && sameLine(release.version, running))
            chosen.push_back(&release);
    auto items = keptItems(chosen, features, selfUpdating);
    if (items.empty()) return std::nullopt;
    return Sheet{Sheet::Kind::version, running, std::move(items)};
}

std::optional<WhatsNew::Sheet> WhatsNew::dueSheet(const std::string& running, const Seen& seen,
                                                  const std::set<DripFeature>& features, bool selfUpdating) {
    if (!seen.version || compareVersions(*seen.version, running) < 0) {
        std::vector<const Release*> chosen;
        for (const auto& release : releases()) {
            if (compareVersions(release.version, running) > 0) continue;
            bool wanted = seen.version ? compareVersions(release.version, *seen.version) > 0
                                       : sameLine(release.version, running);
            if (wanted) chosen.push_back(&release);
        }
        auto items = keptItems(chosen, features, selfUpdating);
        if (!items.empty()) return Sheet{Sheet::Kind::version, running, std::move(items)};
        if (!seen.version) return std::nullopt;
    }
    std::vector<Item> items;
    for (const auto& release : releases()) {
        if (compareVersions(release.version, *seen.version) > 0) continue;
        for (const auto& i : release.items)
            if (i.feature && features.count(*i.feature) && !seen.announced.count(*i.feature)) items.push_back(i);
    }
    if (items.empty()) return std::nullopt;
    return Sheet{Sheet::Kind::newFeatures, running, std::move(items)};
}

WhatsNew::Seen WhatsNew::Seen::adding(const Sheet& sheet) const {
    Seen next = *this;
    if (sheet.kind == Sheet::Kind::version && (!version || compareVersions(*version, sheet.version) < 0))
        next.version = sheet.version;
    for (const auto& i : sheet.items)
        if (i.feature) next.announced.insert(*i.feature);
    return next;
}

std::string WhatsNew::Seen::json() const {
    platform::Json out = platform::Json::object();
    if (version) out["version"] = *version;
    out["announced"] = platform::Json::array();
    for (auto feature : announced) out["announced"].push_back(std::string(vestagon::text(feature)));
    return out.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
}

std::optional<WhatsNew::Seen> WhatsNew::Seen::fromJson(std::string_view text) {
    auto parsed = platform::parseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const platform::Json& json = *parsed;
    Seen seen;
    if (auto v = json.find("version"); v != json.end() && !v->is_null()) {
        if (!v->is_string()) return std::nullopt;
        seen.version = v->get<std::string>();
    }
    auto announced = json.find("announced");
    if (announced == json.end() || !announced->is_array()) return std::nullopt;
    for (const auto& f : *announced) {
        if (!f.is_string()) return std::nullopt;
        auto feature = dripFeatureFrom(f.get<std::string>());
        if (!feature) return std::nullopt;
        seen.announced.insert(*feature);
    }
    return seen;
}

}  // namespace vestagon
