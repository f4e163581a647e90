#pragma once
// Keeps the widget's status up to date: the guard's state, the start of its on-period and the unlocks
// nobody confirmed go to the app group's "widget.status", the video setting to "widget.video", 250 ms after
// the inputs last changed and only when something changed; the appearance choice goes to "widget.appearance"
// as it changes, so that the widget host draws in the program's scheme. Each write asks the host to read again.
//
// The start of an on-period is the time of the first publish that sees the guard on; it survives a relaunch
// only through the saved record. Nothing here is logged or shown. Main actor only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Kestrane/core/UnlockEvent.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Defaults.h"
#include "platform/runtime/Published.h"
#include "shared/WidgetStatus.h"

namespace vestagon {

class KestraneStore;

class WidgetPublisher : public std::enable_shared_from_this<WidgetPublisher> {
public:
    struct Inputs {
        platform::Publisher<bool> armed;
        platform::Publisher<std::vector<UnlockEvent>> events;
        platform::Publisher<std::optional<UnlockEvent>> pendingConfirm;
        platform::Publisher<bool> video;
        /// The generation of the listing of what `events` sends (KestraneStore::listing()), read as each list
        /// comes: while it stays, the ids, their order and the dates are as they were, and the list is not read
        /// again. None: every list is read in full.
        std::function<std::uint64_t()> listing = {};
        /// The owner's appearance choice as stored ("system", "light", "dark"); none: the widget is not told it.
        std::optional<platform::Publisher<std::string>> appearance = std::nullopt;

        /// The store's guard state, kept unlocks, unlock in hand and listing, the video setting and the
        /// appearance choice.
        static Inputs of(const std::shared_ptr<KestraneStore>& store, platform::Publisher<bool> video,
                         std::optional<platform::Publisher<std::string>> appearance = std::nullopt);
    };
    struct Outputs {
        /// The app group's suite; none: it did not open (nothing is written).
        std::shared_ptr<platform::Defaults> suite = {};
        /// Asks the widget host to read the status again.
        std::function<void()> reloadAllTimelines = {};
        std::function<platform::Date()> now = {};
    };
    /// What the widget needs of the kept unlocks, so that the pipeline keeps no copy of them: their ids (to
    /// leave the one waiting for a confirmation out) and the newest dates. Read in one pass over the list, and
    /// passed on as it is while the list's listing stays.
    struct Unlocks {
        /// In the list's order; shared, as each stage of the pipeline passes them on.
        std::shared_ptr<const std::vector<platform::UUID>> ids;
        /// The dates of the newest unlocks, newest first, one more than the widget shows.
        std::vector<std::pair<platform::Date, platform::UUID>> newest;

        explicit Unlocks(const std::vector<UnlockEvent>& events);
        bool operator==(const Unlocks& other) const;
    };

    explicit WidgetPublisher(Outputs outputs);

    /// Starts the debounced pipeline; a second call does nothing.
    void start(const Inputs& inputs);
    /// The pipeline's sink.
    void publish(bool armed, const Unlocks& unlocks, const std::optional<platform::UUID>& pendingConfirm, bool video);
    /// Writes the appearance choice when it changed; a change after the first asks the host to draw again.
    void publishAppearance(const std::string& appearance);
    /// `waiting`: how often `pendingConfirm` is among the ids; none: counted here.
    static WidgetStatus makeStatus(bool armed, std::optional<platform::Date> since, const Unlocks& unlocks,
                                   const std::optional<platform::UUID>& pendingConfirm,
                                   std::optional<int> waiting = std::nullopt);
    static WidgetStatus makeStatus(bool armed, std::optional<platform::Date> since,
                                   const std::vector<UnlockEvent>& events,
                                   const std::optional<UnlockEvent>& pendingConfirm);

    static constexpr double debounce = 0.25;

private:
    Outputs outputs_;
    std::optional<bool> publishedVideo_;
    std::optional<std::string> publishedAppearance_;
    std::optional<platform::AnyCancellable> subscription_;
    platform::AnyCancellable appearanceSubscription_;
    std::optional<platform::Date> since_;
    std::optional<bool> wasArmed_;
    std::optional<WidgetStatus> published_;
    /// How often the unlock in hand is listed, as last counted: each list and unlock in hand is counted once,
    /// not at each publish. None while no unlock is in hand.
    struct Counted {
        std::shared_ptr<const std::vector<platform::UUID>> ids;
        platform::UUID pending;
        int times = 0;
    };
    std::optional<Counted> counted_;
};

}  // namespace vestagon
