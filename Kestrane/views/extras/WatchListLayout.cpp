#include "Kestrane/views/extras/WatchListLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/views/extras/ExtrasSwitchRow.h"
#include "Kestrane/views/extras/WatchListWording.h"
#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

const char* WatchRowView::symbol(WatchTarget::Kind kind) { return names(kind).symbol; }

View WatchRowView::body() const {
    const bool live = row.kind == WatchTarget::Kind::tripwire && !row.paused;
    View second = row.problem ? extrasWrappedText(*row.problem, Theme::subheadFont, Theme::danger)
                              : extrasWrappedText(row.detail, Theme::subheadFont, Theme::inkSoft);
    return HStack(
               VAlign::center, 12,
               {SystemImage(symbol(row.kind))
                    .font(Font::system(15, FontWeight::semibold))
                    .foregroundColor(live ? Theme::accent : Theme::inkSoft)
                    .frame({.width = 22})
                    .accessibilityHidden(true),
                VStack(HAlign::leading, 3,
                       {Text(row.name).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink).lineLimit(1), second})
                    .layoutPriority(1),
                Spacer(8),
                Button(Text("Remove")
                           .font(customFont(JakartaWeight::semiBold, 13, TextStyle::callout))
                           .foregroundColor(Theme::inkSoft),
                       [r = remove] {
                           if (r) r();
                       })
                    .buttonStyle(ButtonStyle::plain)
                    .accessibilityLabel("Remove " + row.name)
                    .fixedSize()})
        .padding(EdgeInsets{14, 20, 14, 20});
}

View WatchListLayout::body() const {
    const bool hiddenNote = state.hiddenSaved >= 1;
    const std::string note = hiddenNote ? notWatchedNote(static_cast<std::size_t>(state.hiddenSaved)) : "";

    std::vector<View> listed;
    if (state.rows.empty())
        listed.push_back(extrasWrappedText(hiddenNote ? note : nothingWatched, Theme::subheadFont, Theme::inkSoft)
                             .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                             .padding(20));
    for (std::size_t i = 0; i < state.rows.size(); ++i) {
        const Row& r = state.rows[i];
        listed.push_back(VStack(HAlign::leading, 0,
                                {when(i > 0, extrasCardRule()), WatchRowView{r,
                                                                             [r, remove = actions.remove] {
                                                                                 if (remove) remove(r);
                                                                             }}})
                             .id(r.id.uuidString()));
    }

    std::vector<View> buttons;
    if (state.watchesFilesAndApps) {
        buttons.push_back(SecondaryButton{"Add file or folder…", actions.addFileOrFolder});
        buttons.push_back(SecondaryButton{"Add app…", actions.addApp});
    }
    if (state.tripwires) buttons.push_back(SecondaryButton{"Create a tripwire…", actions.createTripwire});

    const char* intro = state.watchesFilesAndApps ? filesIntro : state.tripwires ? tripwireIntro : neitherIntro;
    return VStack(
               HAlign::leading, 0,
               {Headline{title}, View(BodyText{intro}).padding(Edge::top, 14),
                VStack(HAlign::leading, 0, std::move(listed)).background(cardBackground(24)).padding(Edge::top, 20),
                when(
                    hiddenNote && !state.rows.empty(),
                    [&] { return extrasWrappedText(note, Theme::subheadFont, Theme::inkSoft).padding(Edge::top, 12); }),
                VStack(HAlign::center, 10, std::move(buttons)).frame({.maxWidth = infinity}).padding(Edge::top, 20),
                when(state.problem.has_value(),
                     [&] {
                         return extrasWrappedText(*state.problem, Theme::subheadFont, Theme::danger)
                             .padding(Edge::top, 12);
                     }),
                when(
                    state.watchesFilesAndApps || state.tripwires,
                    [] {
                        return extrasWrappedText(howNoticed, Theme::captionFont, Theme::inkSoft).padding(Edge::top, 20);
                    }),
                extrasWrappedText(privacy, Theme::captionFont, Theme::inkSoft).padding(Edge::top, 8)})
        .padding(28);
}

}  // namespace vestagon
