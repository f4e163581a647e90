#include "Kestrane/views/extras/UnlockLogLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/EventWording.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/SignalDot.h"
#include "Kestrane/views/extras/ExtrasSwitchRow.h"
#include "platform/foundation/UnicodeText.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View logRow(const UnlockLogLayout::Row& row) {
    return HStack(
               VAlign::center, 8,
               {when(row.flagged, View(SignalDot{7, false, Theme::danger})),
                Text(platform::firstUpper(row.when)).font(Theme::subheadFont).foregroundColor(Theme::ink).lineLimit(1),
                Spacer(8), Text(row.outcome).font(Theme::subheadFont).foregroundColor(Theme::inkSoft).lineLimit(1)})
        .padding(Edge::horizontal, 16)
        .frame({.minHeight = 40})
        .accessibilityElement(AccessibilityChildren::combine);
}

}  // namespace

std::string unlockOutcomeWords(std::string_view outcome, std::int64_t wrongTries) {
    if (outcome == "confirmed") {
        if (wrongTries <= 0) return "Confirmed by you";
        if (wrongTries == 1) return "Confirmed by you, after 1 wrong try";
        return "Confirmed by you, after " + std::to_string(wrongTries) + " wrong tries";
    }
    if (outcome == "wrong-pin") return "Wrong PIN, not confirmed";
    return "Not confirmed";
}

std::vector<UnlockLogLayout::Row> unlockLogRows(const std::vector<UnlockLogEntry>& entries, platform::Date now) {
    std::vector<UnlockLogLayout::Row> rows;
    rows.reserve(entries.size());
    for (const auto& e : entries)
        rows.push_back({e.id, relativeDayAt(e.at, now), unlockOutcomeWords(text(e.outcome), e.wrongTries),
                        e.outcome != UnlockLogEntry::Outcome::confirmed});
    return rows;
}

View UnlockLogLayout::body() const {
    std::vector<View> listed;
    if (state.rows.empty())
        listed.push_back(Text(emptyText)
                             .font(Theme::subheadFont)
                             .foregroundColor(Theme::inkSoft)
                             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                             .padding(16));
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const Row& r = state.rows[i];
        listed.push_back(
            VStack(HAlign::leading, 0,
                   {when(i > 0, Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::horizontal, 16)),
                    logRow(r)})
                .id(r.id.uuidString()));
    }

    return VStack(HAlign::leading, 20,
                  {when(!state.inPane,
                        [] {
                            return VStack(HAlign::leading, 14,
                                          {Headline{"Unlock log"},
                                           BodyText{"The unlocks Vestagon saw while it was on, in the last 30 days, "
                                                    "and how each ended. Kept on this computer only."}});
                        }),
                   VStack(HAlign::leading, 0, std::move(listed)).background(cardBackground(24)),
                   View(ExtrasSwitchRow{includeOwnTitle, "Unlocks you confirmed as yours. Off unless you turn this on.",
                                        state.includeOwn, actions.setIncludeOwn})
                       .background(cardBackground(24)),
                   when(!state.rows.empty(), [&] {
                       return Button(Text("Clear the log").font(Theme::subheadFont).foregroundColor(Theme::danger),
                                     [clear = actions.clear] {
                                         if (clear) clear();
                                     })
                           .buttonStyle(ButtonStyle::plain);
                   })});
}

}  // namespace vestagon
