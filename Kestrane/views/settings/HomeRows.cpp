#include "Kestrane/views/settings/HomeRows.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/SignalDot.h"
#include "Kestrane/design/ViewSwitch.h"
#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

/// The card every row of the list sits on: 20 points in from the sides, 52 high.
View rowCard(const View& face) {
    return face.padding(Edge::horizontal, 20).frame({.height = 52}).background(cardBackground(24));
}

}  // namespace

View HomeRow::body() const {
    std::vector<View> parts;
    if (highlight) parts.push_back(SignalDot{8, false, Theme::danger});
    parts.push_back(Text(title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink));
    parts.push_back(Spacer());
    if (detail) parts.push_back(Text(*detail).font(Theme::subheadFont).foregroundColor(Theme::inkSoft).lineLimit(1));
    parts.push_back(
        SystemImage("chevron.right").font(Font::system(12, FontWeight::semibold)).foregroundColor(Theme::inkSoft));
    return Button(rowCard(HStack(VAlign::center, 8, std::move(parts))),
                  [act = action] {
                      if (act) act();
                  })
        .buttonStyle(ButtonStyle::plain);
}

View UpdateRow::body() const {
    View button = row.canInstall ? Button(Text("Install")
                                              .font(customFont(JakartaWeight::bold, 13, TextStyle::subheadline))
                                              .foregroundColor(Theme::raised)
                                              .padding(Edge::horizontal, 16)
                                              .frame({.height = 30})
                                              .background(Capsule().fill(Theme::accent)),
                                          [act = install] {
                                              if (act) act();
                                          })
                                       .buttonStyle(ButtonStyle::plain)
                                 : Button(Text("Check now")
                                              .font(customFont(JakartaWeight::semiBold, 13, TextStyle::subheadline))
                                              .foregroundColor(Theme::inkSoft)
                                              .underline(),
                                          [act = check] {
                                              if (act) act();
                                          })
                                       .buttonStyle(ButtonStyle::plain);
    View words = VStack(HAlign::leading, 2,
                        {Text(row.title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink).lineLimit(1),
                         Text(row.detail).font(Theme::subheadFont).foregroundColor(Theme::inkSoft).lineLimit(1)});
    return rowCard(HStack(VAlign::center, 12, {words, Spacer(8), button}));
}

View ComingSoonRow::body() const {
    return rowCard(HStack(VAlign::center, 8,
                          {Text(title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::inkSoft).lineLimit(1),
                           Spacer(8),
                           Text("Coming soon").font(Theme::subheadFont).foregroundColor(Theme::inkSoft).lineLimit(1)}))
        .accessibilityElement(AccessibilityChildren::combine);
}

View ViewModeRow::body() const {
    return VStack(HAlign::leading, 8,
                  {Text("View").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink), ViewSwitch{advanced, set},
                   Text("Advanced is Vestagon's full window with a sidebar. Simple is the smaller Settings window. "
                        "Switch any time.")
                       .font(Theme::captionFont)
                       .foregroundColor(Theme::inkSoft)
                       .fixedSize(false, true)})
        .accessibilityElement(AccessibilityChildren::contain);
}

}  // namespace vestagon
