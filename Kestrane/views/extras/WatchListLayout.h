#pragma once
// The watch list page as a pure layout: the headline and the introduction for the switches the service has
// on, the card of listed targets (or the sentence that nothing is listed), the note on saved items not
// watched now (in the card or under it, never both), the add buttons, the problem of the last add, and
// the two notes on how openings are noticed and on privacy. Every gesture only calls its action.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrane/extras/WatchTarget.h"
#include "platform/foundation/UUID.h"
#include "platform/ui/View.h"

namespace vestagon {

struct WatchListLayout {
    struct Row {
        platform::UUID id;
        WatchTarget::Kind kind = WatchTarget::Kind::file;
        std::string name;
        /// The second line when there is no problem.
        std::string detail;
        /// Shown in place of the detail, in the danger colour.
        std::optional<std::string> problem;
        /// Listed while its feature switch is off (a tripwire).
        bool paused = false;

        bool operator==(const Row&) const = default;
    };
    struct State {
        std::vector<Row> rows;
        std::optional<std::string> problem;
        bool watchesFilesAndApps = false;
        bool tripwires = false;
        /// Saved files, folders and apps not listed because watching them is off.
        std::int64_t hiddenSaved = 0;
    };
    struct Actions {
        std::function<void()> addFileOrFolder;
        std::function<void()> addApp;
        std::function<void()> createTripwire;
        std::function<void(const Row&)> remove;
    };

    State state;
    Actions actions;

    static constexpr const char* title = "Watched files and apps";
    static constexpr const char* filesIntro =
        "Pick files, folders or apps to watch. While Vestagon is on, anyone who opens one is photographed, just "
        "like an unlock, and filmed too if video is on.";
    static constexpr const char* tripwireIntro =
        "Create a tripwire: a decoy file Vestagon puts in a folder you choose. While Vestagon is on, anyone who "
        "opens it is photographed, just like an unlock.";
    static constexpr const char* neitherIntro =
        "Vestagon isn't watching files, apps or tripwires at the moment. Remove a tripwire here to delete its decoy.";
    static constexpr const char* nothingWatched = "Nothing is watched yet.";
    static constexpr const char* howNoticed =
        "Vestagon notices a file opened by any app, previews and search indexers included. Files in cloud storage "
        "can't be watched yet.";
    static constexpr const char* privacy =
        "Your list stays on this computer. An alert names what was opened, never where it is or what's in it.";

    platform::ui::View body() const;
};

/// One row of the watch list: the kind's symbol, the name on one line, the detail or the problem, "Remove".
/// Used by WatchListLayout only.
struct WatchRowView {
    WatchListLayout::Row row;
    std::function<void()> remove;

    /// The symbol of a kind: "doc.text", "folder", "bell", and a rounded square for an application.
    static const char* symbol(WatchTarget::Kind kind);

    platform::ui::View body() const;
};

}  // namespace vestagon
