#include "Kestrane/app/views/WhatsNewLayout.h"

#include <algorithm>

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/Wordmark.h"
#include "Kestrane/upkeep/WhatsNewCenter.h"
#include "shared/JakartaWeight.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View card(const WhatsNew::Item& item, const std::function<void(WhatsNew::Place)>& go) {
    std::vector<View> lines{
        Text(item.title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink).fixedSize(false, true),
        Text(item.detail)
            .font(Theme::subheadFont)
            .foregroundColor(Theme::inkSoft)
            .lineSpacing(2)
            .fixedSize(false, true)};
    if (item.place && item.button) {
        auto place = *item.place;
        lines.push_back(Button(Text(*item.button)
                                   .font(customFont(JakartaWeight::semiBold, 13, TextStyle::subheadline))
                                   .foregroundColor(Theme::accent)
                                   .underline(),
                               [go, place] {
                                   if (go) go(place);
                               })
                            .buttonStyle(ButtonStyle::plain)
                            .accessibilityLabel(*item.button + ": " + item.title)
                            .padding(Edge::top, 4));
    }
    return VStack(HAlign::leading, 6, std::move(lines))
        .padding(20)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(cardBackground(24));
}

}  // namespace

View WhatsNewLayout::body(ViewContext&) const {
    std::vector<View> cards;
    for (const auto& item : sheet.items) cards.push_back(card(item, actions.go));
    std::string heading = sheet.kind == WhatsNew::Sheet::Kind::newFeatures ? "New in Vestagon"
                                                                           : "What's new in Vestagon " + sheet.version;
    auto close = actions.close;
    return VStack(HAlign::leading, 0,
                  {View(Wordmark{}), View(Headline{heading}).padding(Edge::top, 20),
                   VStack(HAlign::leading, 10, std::move(cards)).padding(Edge::top, 20),
                   View(PrimaryButton{.title = "Done",
                                      .action =
                                          [close] {
                                              if (close) close();
                                          }})
                       .keyboardShortcut(KeyboardShortcut::defaultAction())
                       .padding(Edge::top, 22)})
        .padding(28);
}

double WhatsNewView::height(std::size_t items) { return std::min(200.0 + 128.0 * static_cast<double>(items), 680.0); }

View WhatsNewView::body() const {
    auto shown = sheet;
    auto mark = markShown;
    View scroll = ScrollView(View(WhatsNewLayout{sheet, {go, close}}), true, true);
    return withAppearance(
               scroll.frame({.width = 460, .height = height(sheet.items.size())}).background(Fill(Theme::ground)))
        .onAppear([shown, mark] {
            if (mark) mark(shown);
        });
}

}  // namespace vestagon
