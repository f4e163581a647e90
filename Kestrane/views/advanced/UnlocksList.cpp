#include "Kestrane/views/advanced/UnlocksList.h"

#include "Kestrane/core/UnlockWording.h"
#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/SignalDot.h"
#include "Kestrane/views/advanced/PhotoProblemNote.h"
#include "platform/ui/LazyStack.h"
#include "shared/JakartaWeight.h"
#include "shared/ShortDateTime.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View wrapping(const std::string& text, const Font& font, const Color& color) {
    return Text(text).font(font).foregroundColor(color).fixedSize(false, true);
}

View noticeRow(const DeviceNotice& notice) {
    return HStack(VAlign::firstTextBaseline, 12,
                  {VStack(HAlign::leading, 2,
                          {Text(notice.deviceName).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                           Text(notice.wording).font(Theme::subheadFont).foregroundColor(Theme::inkSoft)}),
                   Spacer(), Text(shortDateTime(notice.at)).font(Theme::subheadFont).foregroundColor(Theme::inkSoft)})
        .padding(Edge::horizontal, 20)
        .padding(Edge::vertical, 12);
}

View noticesBlock(const UnlocksList& list) {
    std::vector<std::string> ids;
    for (const auto& n : list.notices) ids.push_back(n.id);
    const std::vector<std::string> keys = rowKeys(ids);
    std::vector<View> rows;
    for (std::size_t i = 0; i < list.notices.size(); ++i)
        rows.push_back(
            VStack(HAlign::trailing, 0,
                   {when(i > 0, Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::leading, 20)),
                    noticeRow(list.notices[i])})
                .id(keys[i]));
    auto clear = list.clearNotices;
    auto open = list.openVault;
    return VStack(HAlign::leading, 0,
                  {HStack(VAlign::firstTextBaseline,
                          {Text("Your other devices").font(Theme::titleFont).foregroundColor(Theme::ink), Spacer(),
                           Button(Text("Clear")
                                      .font(customFont(JakartaWeight::semiBold, 14, TextStyle::callout))
                                      .foregroundColor(Theme::inkSoft),
                                  [clear] {
                                      if (clear) clear();
                                  })
                               .buttonStyle(ButtonStyle::plain)}),
                   wrapping(UnlocksList::noticesText, Theme::subheadFont, Theme::inkSoft).padding(Edge::top, 6),
                   VStack(HAlign::center, 0, std::move(rows)).background(cardBackground(24)).padding(Edge::top, 14),
                   Button(HStack(VAlign::center, 6,
                                 {Text(UnlocksList::vaultLink),
                                  SystemImage("arrow.up.right").font(Font::system(11, FontWeight::semibold))})
                              .font(customFont(JakartaWeight::bold, 14, TextStyle::callout))
                              .foregroundColor(Theme::accent),
                          [open] {
                              if (open) open();
                          })
                       .buttonStyle(ButtonStyle::plain)
                       .padding(Edge::top, 14)});
}

/// A tile as a component: its photo is read when a lazy grid builds it, not when the list is made.
struct UnlockTile {
    UnlockEntry entry;
    std::function<void(const platform::UUID&)> select;

    View body() const;
};

}  // namespace

View unlockTile(const UnlockEntry& entry, const std::function<void(const platform::UUID&)>& select) {
    // A photo on its way comes as a live picture; the problem note's place follows the photo, so a tile
    // with a note reads its photo now.
    const bool live = entry.imageArrivals && !entry.problem;
    std::optional<Bitmap> image = !live && entry.image ? entry.image() : std::nullopt;
    if (image && !*image) image.reset();
    // The card-coloured area sets the size; the photo fills it and is cropped by the clip.
    View photo = Rectangle()
                     .fill(Theme::card)
                     .frame({.maxWidth = infinity})
                     .frame({.height = 190})
                     .overlay(
                         live ? livePhoto(entry)
                              : when(image.has_value(), [&] { return View(Image(*image).resizable().scaledToFill()); }))
                     .overlay(when(entry.problem.has_value(),
                                   [&] {
                                       return View(PhotoProblemNote{*entry.problem, image.has_value(), true});
                                   }),
                              image.has_value() ? Alignment::bottom : Alignment::center)
                     .clipShape(Shape{Shape::Kind::roundedRectangle, 16});
    const Color danger = Theme::danger;
    View label = VStack(
        HAlign::leading, 8,
        {photo,
         Text(shortDateTime(entry.date))
             .font(customFont(JakartaWeight::semiBold, 13, TextStyle::subheadline))
             .foregroundColor(Theme::ink),
         when(entry.opened.has_value(), [&] { return wrapping(*entry.opened, Theme::subheadFont, Theme::ink); }),
         when(entry.openedTimes.has_value(),
              [&] { return Text(*entry.openedTimes).font(Theme::captionBoldFont).foregroundColor(danger); }),
         when(entry.alsoOpened.has_value(),
              [&] { return wrapping(*entry.alsoOpened, Theme::subheadFont, Theme::ink); }),
         when(entry.videos >= 1,
              [] {
                  return Label("With a video", "video.fill")
                      .font(Theme::captionBoldFont)
                      .foregroundColor(Theme::inkSoft);
              }),
         when(entry.wrongPINs > 0,
              [&] { return Text(wrongPinLine(entry.wrongPINs)).font(Theme::captionBoldFont).foregroundColor(danger); }),
         when(entry.wrongAnswers > 0, [&] {
             return Text(wrongAnswerWords(static_cast<int>(entry.wrongAnswers)))
                 .font(Theme::captionBoldFont)
                 .foregroundColor(danger);
         })});
    return Button(label,
                  [select, id = entry.id] {
                      if (select) select(id);
                  })
        .buttonStyle(ButtonStyle::plain)
        .accessibilityLabel(entry.spokenSummary());
}

View UnlockTile::body() const { return unlockTile(entry, select); }

View UnlocksList::body() const {
    View top;
    if (entries.empty()) {
        top = Text(emptyText).font(Theme::subheadFont).foregroundColor(Theme::inkSoft);
    } else {
        // Each tile's entry is made when the grid builds the tile: only those near view are.
        auto tile = [at = entries.at, select = select](std::size_t i) {
            UnlockEntry entry = at(i);
            std::string id = entry.id.uuidString();
            return View(UnlockTile{std::move(entry), select}).id(std::move(id));
        };
        top = LazyVGrid(columns, entries.count, std::move(tile), HAlign::center, 16);
    }
    return VStack(HAlign::leading, 0,
                  {top, when(!notices.empty(), [&] { return noticesBlock(*this).padding(Edge::top, 32); })})
        .padding(28);
}

View UnlocksHeader::body() const {
    auto remove = deleteAll;
    return HStack(VAlign::center,
                  {Headline{"Unlocks"}, Spacer(),
                   when(canDeleteAll,
                        [&] {
                            return Button(Text("Delete all")
                                              .font(customFont(JakartaWeight::semiBold, 14, TextStyle::callout))
                                              .foregroundColor(Theme::danger),
                                          [remove] {
                                              if (remove) remove();
                                          })
                                .buttonStyle(ButtonStyle::plain);
                        })})
        .padding(Edge::horizontal, 28)
        .padding(Edge::top, 24);
}

View UnlocksEmpty::body() const {
    return VStack(HAlign::center, 10,
                  {SignalDot{12, false, Theme::inkSoft},
                   Text("No unlocks by anyone else").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                   Text("Unlocks nobody confirms while Vestagon is on appear here.")
                       .font(Theme::subheadFont)
                       .foregroundColor(Theme::inkSoft)
                       .multilineTextAlignment(TextAlignment::center)
                       .frame({.maxWidth = 360})})
        .frame({.maxWidth = infinity});
}

}  // namespace vestagon
