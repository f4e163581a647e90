#include "Kestrane/views/extras/CheckInRow.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/extras/IdleCheckIn.h"
#include "Kestrane/views/extras/ExtrasSwitchRow.h"
#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

std::string CheckInRow::label(int value) { return value == 0 ? "Off" : std::to_string(value) + " min"; }

View CheckInRow::body() const {
    std::vector<View> segments;
    for (int choice : IdleCheckInRules::choices) {
        const bool chosen = choice == minutes;
        View face = Text(label(choice))
                        .font(customFont(JakartaWeight::semiBold, 13, TextStyle::subheadline))
                        .foregroundColor(chosen ? Theme::raised : Theme::ink)
                        .frame({.height = 26, .maxWidth = infinity})
                        .background(chosen ? View(RoundedRectangle(6).fill(Theme::accent)) : EmptyView());
        segments.push_back(Button(face,
                                  [choice, change = set] {
                                      if (change) change(choice);
                                  })
                               .buttonStyle(ButtonStyle::plain)
                               .accessibilityAddTraits(chosen ? std::uint32_t{traitSelected} : 0u));
    }
    View track = HStack(VAlign::center, 2, std::move(segments))
                     .padding(2)
                     .background(ZStack({RoundedRectangle(8).fill(Theme::card),
                                         RoundedRectangle(8).strokeBorder(Theme::cardEdge, 1)}));
    View column = VStack(HAlign::leading, 8,
                         {Text("Check in when you come back").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                          extrasWrappedText("While Vestagon is on and your computer is left unlocked and untouched "
                                            "this long, "
                                            "the next key or click is treated like an unlock: a photo, then Was this "
                                            "you?",
                                            Theme::subheadFont, Theme::inkSoft),
                          track})
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading});
    return card(column.padding(20), 24).accessibilityElement(AccessibilityChildren::contain);
}

}  // namespace vestagon
