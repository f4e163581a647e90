#pragma once
// The kinds of watched item and every word each goes by: its name in the watch list's file, its name on the
// wire (an unlock's trigger, an alert, a push from another device) and its words on screen. A new kind is one
// row in watchKinds plus what the compiler then asks for. Here, below the account, the alerts and the extras,
// so that all of them read the one table. The names are stored and sent: they never change.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vestagon {

enum class WatchKind { file, folder, tripwire, app };

struct WatchKindNames {
    WatchKind kind;
    std::string_view stored;   // "kind" in the watch list's file
    std::string_view wire;     // the trigger kind in unlocks, alerts and pushes
    std::string_view unnamed;  // the item when it has no name
    std::string_view row;      // the watch list's detail line
    bool rowNamesPlace;        // the row goes on with " in <place>" when the item has one
    bool nameAsIs;             // an app's name is shown as it is; the others' in quotes
    const char* symbol;        // the watch list's symbol
};

inline constexpr std::array<WatchKindNames, 4> watchKinds = {{
    {WatchKind::file, "file", "watched-file", "a watched file", "File", true, false, "doc.text"},
    {WatchKind::folder, "folder", "watched-folder", "a watched folder",
     "Folder. Opening a file directly inside it counts.", false, false, "folder"},
    {WatchKind::tripwire, "tripwire", "tripwire", "a tripwire file", "Tripwire", true, false, "bell"},
    {WatchKind::app, "app", "watched-app", "a watched app", "App", false, true, "square"},
}};

// names() indexes the table by the enum's value.
static_assert([] {
    for (std::size_t i = 0; i < watchKinds.size(); ++i)
        if (static_cast<std::size_t>(watchKinds[i].kind) != i) return false;
    return true;
}());

inline constexpr const WatchKindNames& names(WatchKind kind) { return watchKinds[static_cast<std::size_t>(kind)]; }

/// The name the watch list's file stores.
inline constexpr std::string_view text(WatchKind kind) { return names(kind).stored; }

inline std::optional<WatchKind> watchKindStored(std::string_view stored) {
    for (const auto& k : watchKinds)
        if (k.stored == stored) return k.kind;
    return std::nullopt;
}

/// The kind a trigger kind on the wire names; none for a kind that is not a watched item's.
inline std::optional<WatchKind> watchKindOnWire(std::string_view wire) {
    for (const auto& k : watchKinds)
        if (k.wire == wire) return k.kind;
    return std::nullopt;
}

inline bool isWatchKindOnWire(std::string_view wire) { return watchKindOnWire(wire).has_value(); }

/// True when `wire` is the wire name of `kind`.
inline bool wireNames(std::string_view wire, WatchKind kind) { return names(kind).wire == wire; }

/// An item's name as a sentence shows it: an app's as it is, any other in quotes.
inline std::string shownName(WatchKind kind, std::string_view name) {
    return names(kind).nameAsIs ? std::string(name) : "'" + std::string(name) + "'";
}

/// The item by its (trimmed) name, or by its kind when it has none: "'Taxes.pdf'", "a watched folder".
inline std::string itemWords(WatchKind kind, std::string_view name) {
    return name.empty() ? std::string(names(kind).unnamed) : shownName(kind, name);
}

}  // namespace vestagon
