#include "Kestrane/views/advanced/EventDetailLayout.h"

#include <cmath>

#include "Kestrane/capture/MapLink.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/views/advanced/PhotoProblemNote.h"
#include "shared/TextLocale.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

const Shape kRounded{Shape::Kind::roundedRectangle, 24};

View wrapped(const std::string& text, const Font& font, const Color& color) {
    return Text(text)
        .font(font)
        .foregroundColor(color)
        .multilineTextAlignment(TextAlignment::center)
        .fixedSize(false, true);
}

View photoArea(const EventDetailLayout::State& s) {
    if (s.image) {
        View photo = Image(*s.image).resizable().scaledToFit();
        if (s.problem) photo = photo.overlay(PhotoProblemNote{*s.problem, true, false}, Alignment::bottom);
        return photo.clipShape(kRounded);
    }
    View inside = s.photoComing && !s.problem ? View(EmptyView())
                                              : View(PhotoProblemNote{s.problem.value_or(""), false, false});
    return inside.frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(Fill(ShapeStyle(Theme::card)).clipShape(kRounded));
}

View placeLines(const UnlockLocation& location) {
    std::vector<View> lines{Text(location.place ? "Near " + *location.place : "Location attached")
                                .font(Theme::subheadFont)
                                .foregroundColor(Theme::ink)};
    // A location whose coordinates are no numbers gives no address, and so no link.
    if (auto url = std::isfinite(location.lat) && std::isfinite(location.lon) ? mapLink(location.lat, location.lon)
                                                                              : std::nullopt)
        lines.push_back(
            Link("See it on a map", *url).font(Theme::subheadFont).foregroundColor(Theme::accent).tint(Theme::accent));
    return VStack(4, std::move(lines));
}

}  // namespace

std::string detailDate(platform::Date date) { return formatDate(date, "yMMMMEEEEdjmmss"); }

View EventDetailLayout::body() const {
    const State& s = state;
    std::vector<View> lines;
    if (s.opened) lines.push_back(wrapped(*s.opened, Theme::bodySemiBoldFont, Theme::ink));
    lines.push_back(Text(detailDate(s.date))
                        .font(s.opened ? Theme::subheadFont : Theme::bodySemiBoldFont)
                        .foregroundColor(Theme::ink));
    if (s.openedTimes)
        lines.push_back(Text(*s.openedTimes).font(Theme::captionBoldFont).foregroundColor(Theme::danger));
    if (s.alsoOpened) lines.push_back(wrapped(*s.alsoOpened, Theme::subheadFont, Theme::ink));
    if (s.location) lines.push_back(placeLines(*s.location));
    if (s.vaultLine) lines.push_back(Text(*s.vaultLine).font(Theme::subheadFont).foregroundColor(Theme::inkSoft));

    return VStack(HAlign::center, 16,
                  {photoArea(s),
                   when(s.showsClip,
                        [&] {
                            return clip.value_or(EmptyView())
                                .frame({.height = 200})
                                .clipShape(kRounded)
                                .accessibilityLabel(s.isOpening ? openingClipLabel : unlockClipLabel);
                        }),
                   VStack(HAlign::center, 4, std::move(lines)),
                   HStack(VAlign::center, 8,
                          {SecondaryButton{"That was me", wasMe}, PrimaryButton{"Close", false, close}})})
        .padding(24);
}

}  // namespace vestagon
