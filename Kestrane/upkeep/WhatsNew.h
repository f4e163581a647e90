#pragma once
// What's New: the built-in release table, the record of what the owner was already shown, and the rules
// that decide which sheet (if any) is due. Pure functions over values; WhatsNewCenter keeps the record.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrane/account/FeatureSet.h"

namespace vestagon {

struct WhatsNew {
    /// Where a card's button leads.
    enum class Place { watchList, silenced, updates, startAtLogin, alarm, schedule, unlockLog };

    struct Item {
        std::string id;
        std::string title;
        std::string detail;
        /// Shown only while the service has this feature on.
        std::optional<DripFeature> feature;
        bool selfUpdatingOnly = false;
        std::optional<Place> place;
        std::optional<std::string> button;

        bool operator==(const Item&) const = default;
    };

    struct Release {
        std::string version;
        std::vector<Item> items;
    };

    struct Sheet {
        enum class Kind { version, newFeatures };
        Kind kind = Kind::version;
        /// The running version the sheet was made for.
        std::string version;
        std::vector<Item> items;

        bool operator==(const Sheet&) const = default;
    };

    /// What has been shown: the newest version whose sheet was shown, and the features announced.
    struct Seen {
        std::optional<std::string> version;
        std::set<DripFeature> announced;

        bool operator==(const Seen&) const = default;
        /// The record after `sheet` was shown (the version never goes back).
        Seen adding(const Sheet& sheet) const;
        /// {"version":"1.5","announced":["watched"]}; "version" left out when absent.
        std::string json() const;
        /// None when unreadable: no "announced", an unknown feature, or not such JSON.
        static std::optional<Seen> fromJson(std::string_view text);
    };

    static const std::vector<Release>& releases();
    static std::string_view text(Place place);
    static std::optional<Place> placeFrom(std::string_view text);

    /// "CFBundleShortVersionString", else "0".
    static std::string runningVersion();
    static std::vector<long long> versionParts(std::string_view version);
    /// -1, 0 or 1.
    static int compareVersions(std::string_view a, std::string_view b);
    /// The same first two parts.
    static bool sameLine(std::string_view a, std::string_view b);

    /// The running version line's sheet, whatever was seen.
    static std::optional<Sheet> versionSheet(const std::string& running, const std::set<DripFeature>& features,
                                             bool selfUpdating);
    /// The sheet due now given what was seen.
    static std::optional<Sheet> dueSheet(const std::string& running, const Seen& seen,
                                         const std::set<DripFeature>& features, bool selfUpdating);
};

}  // namespace vestagon
