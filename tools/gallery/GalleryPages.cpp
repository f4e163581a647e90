#include "tools/gallery/GalleryPages.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/BrandMark.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/GroupItem.h"
#include "Kestrane/design/GroupRow.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/InsetGroup.h"
#include "Kestrane/design/MarkTile.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/SecondaryButton.h"
#include "Kestrane/design/SectionFoot.h"
#include "Kestrane/design/SectionHead.h"
#include "Kestrane/design/SignalDot.h"
#include "Kestrane/design/SmallButton.h"
#include "Kestrane/design/SmallPhoto.h"
#include "Kestrane/design/StateWord.h"
#include "Kestrane/design/StatusCard.h"
#include "Kestrane/design/StatusGlyph.h"
#include "Kestrane/design/Tile.h"
#include "Kestrane/design/ValueText.h"
#include "Kestrane/design/Wordmark.h"
#include "shared/Palette.h"
#include "shared/Theme.h"
#include "tools/gallery/WidgetGalleryPages.h"

using namespace vestagon;
using namespace platform::ui;

namespace {

/// A stand-in photo: a face-like figure on a warm gradient, `w` × `h` pixels.
Bitmap samplePhoto(int w, int h) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
            double r = 70 + 120 * fy, g = 90 + 60 * fx, b = 140 - 60 * fy;
            double dx = fx - 0.5, dy = (fy - 0.42) * h / w;
            if (dx * dx + dy * dy < 0.045) r = 224, g = 180, b = 150;  // head
            double sx = fx - 0.5, sy = (fy - 1.02) * h / w;
            if (sx * sx / 0.16 + sy * sy / 0.18 < 1) r = 40, g = 60, b = 90;  // shoulders
            auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
            px[i] = static_cast<std::uint8_t>(r);
            px[i + 1] = static_cast<std::uint8_t>(g);
            px[i + 2] = static_cast<std::uint8_t>(b);
            px[i + 3] = 255;
        }
    return Bitmap(w, h, std::move(px));
}

View caption(const std::string& text) {
    return Text(text).font(Theme::captionBoldFont).tracking(1.6).foregroundColor(Theme::inkSoft);
}

struct SwitchDemo {
    static constexpr StateKey<bool> kOn{"on"};
    std::string title;
    std::string detail;
    bool on;
    bool enabled;
    View body(ViewContext& ctx) const {
        auto value = ctx.state(kOn, on);
        return Toggle(
                   VStack(
                       HAlign::leading, 4,
                       {Text(title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                        Text(detail).font(Theme::subheadFont).foregroundColor(Theme::inkSoft).fixedSize(false, true)}),
                   value)
            .toggleStyle(BrandSwitchStyle{})
            .disabled(!enabled);
    }
};

View swatch(const std::string& name, const Color& color) {
    return VStack(
        HAlign::leading, 4,
        {ZStack({RoundedRectangle(8).fill(color), RoundedRectangle(8).strokeBorder(Theme::cardEdge, 1)}).frame(64, 36),
         Text(name).font(Palette::caption2Font).foregroundColor(Theme::inkSoft).lineLimit(1)});
}

}  // namespace

namespace gallery {

std::vector<Section> sections() {
    Bitmap portrait = samplePhoto(334, 400);
    Bitmap landscape = samplePhoto(480, 320);
    std::vector<Section> all = {
        {"buttons", "BUTTONS",
         [] {
             return VStack(
                 HAlign::leading, 10,
                 {PrimaryButton{"Turn on Vestagon", false, [] {}},
                  PrimaryButton{"Turn on Vestagon (disabled)", true, [] {}}, SecondaryButton{"Not now", [] {}},
                  QuietButton{"Use Vestagon PIN and secret answer", KeyboardShortcut::cancelAction(), [] {}},
                  HStack(8, {SmallButton{"Check now", false, [] {}}, SmallButton{"Install", true, [] {}}})});
         }},
        {"switches", "SWITCHES",
         [] {
             return card(
                 VStack(0,
                        {View(SwitchDemo{"Record a short video", "5 seconds after the photo.", true, true}).padding(20),
                         Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::horizontal, 20),
                         View(SwitchDemo{"Include sound", "Off unless you turn it on.", false, true}).padding(20),
                         Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::horizontal, 20),
                         View(SwitchDemo{"Add location to alerts", "Disabled while video is off.", true, false})
                             .padding(20)}),
                 24);
         }},
        {"type", "TYPE",
         [] {
             return VStack(
                 HAlign::leading, 8,
                 {Wordmark{}, Headline{"This computer is guarded."},
                  BodyText{"After the photo, Vestagon can record a short video of whoever unlocked your "
                           "computer."},
                  Text("Title 24 bold").font(Theme::titleFont).foregroundColor(Theme::ink),
                  Text("Body semi-bold 15").font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                  Text("Subhead medium 13").font(Theme::subheadFont).foregroundColor(Theme::inkSoft),
                  Text("Caption regular 12").font(Theme::captionFont).foregroundColor(Theme::inkSoft),
                  Text("A problem text in danger").font(Theme::subheadFont).foregroundColor(Theme::danger),
                  Text("Palette title 22").font(Palette::titleFont).foregroundColor(Theme::ink),
                  Text("Palette caption2 bold 11").font(Palette::caption2BoldFont).foregroundColor(Theme::inkSoft)});
         }},
        {"cards", "STATUS CARDS AND BACKGROUNDS",
         [] {
             return VStack(
                 HAlign::leading, 16,
                 {StatusCard{"ON", VStack(HAlign::leading, 8,
                                          {Headline{"Vestagon is on."},
                                           BodyText{"Lock your computer and step away. Anyone who unlocks "
                                                    "it is photographed with this computer's camera."}})},
                  StatusCard{"OFF",
                             VStack(HAlign::leading, 8,
                                    {Headline{"Vestagon is off."}, BodyText{"Turn it on, then lock your computer."}})},
                  HStack(12, {Text("card")
                                  .font(Theme::subheadFont)
                                  .foregroundColor(Theme::ink)
                                  .frame(100, 56)
                                  .background(cardBackground(16)),
                              Text("panel")
                                  .font(Theme::subheadFont)
                                  .foregroundColor(Theme::ink)
                                  .frame(100, 56)
                                  .background(panelBackground()),
                              Text("capsule")
                                  .font(Theme::subheadFont)
                                  .foregroundColor(Theme::ink)
                                  .frame(100, 36)
                                  .background(capsuleBackground())}),
                  HStack(14, {SignalDot{8, false, Theme::accent}, SignalDot{9, false, Theme::danger},
                              SignalDot{12, false, Palette::green},
                              Text("signal dots").font(Theme::captionFont).foregroundColor(Theme::inkSoft)})});
         }},
        {"brand", "BRAND MARK",
         [] {
             return HStack(VAlign::center, 20, {BrandMark{24}, BrandMark{48}, BrandMark{96}, Wordmark{}});
         }},
        {"rows", "GROUPED ROWS",
         [] {
             std::vector<GroupItem> items{
                 {"alerts", "envelope", "Email alerts", std::nullopt, "On, to ann@example.com"},
                 {"vault", "lock", "Web vault", "Photos are end-to-end encrypted", "Ready", ReadinessTone::ready, true},
                 {"capture", "video", "Video and location", std::nullopt, "Needs camera", ReadinessTone::attention,
                  true},
                 {"silenced", "bell.slash", "If Vestagon is silenced", std::nullopt, "Off", ReadinessTone::neutral,
                  false}};
             auto row = [](const GroupItem& item) {
                 View trailing = item.tone ? View(StateWord{*item.value, *item.tone})
                                           : View(ValueText{item.value.value_or("")});
                 std::function<void()> action;
                 if (item.opens) action = [] {};
                 return GroupRow{item.symbol, item.title, item.sub, item.opens, action, trailing};
             };
             return VStack(
                 HAlign::leading, 0,
                 {SectionHead{"Protection", "Open settings", [] {}}, InsetGroup<GroupItem>{items, 38, row},
                  SectionFoot{"Watched while Vestagon is on."}, View(SectionHead{"Devices"}).padding(Edge::top, 16),
                  InsetGroup<GroupItem>{{{"a", std::nullopt, "MacBook Pro", "Last seen today at 09:41"},
                                         {"b", std::nullopt, "iMac", std::nullopt}},
                                        0,
                                        [](const GroupItem& i) {
                                            return GroupRow{i.symbol, i.title, i.sub,
                                                            false,    nullptr, SmallButton{"Remove", false, [] {}}};
                                        }}});
         }},
        {"tiles", "TILES AND STATUS GLYPH",
         [] {
             return HStack(VAlign::center, 14,
                           {Tile{"camera", Palette::red}, Tile{"folder", Palette::attention},
                            Tile{"laptopcomputer.and.iphone", Palette::ready},
                            Tile{"person.crop.circle", Palette::blue}, Tile{"gearshape", Palette::grey}, MarkTile{},
                            StatusGlyph{true}, StatusGlyph{true, true}, StatusGlyph{false}});
         }},
        {"photos", "PHOTO THUMBNAILS",
         [portrait, landscape] {
             return HStack(VAlign::center, 14,
                           {SmallPhoto{portrait, false, 120, 80, 10}, SmallPhoto{landscape, false, 64, 96, 12},
                            SmallPhoto{portrait, true, 100, 100, 14}, SmallPhoto{std::nullopt, false, 80, 80, 10}});
         }},
        {"colours", "COLOURS",
         [] {
             std::vector<std::pair<std::string, Color>> tokens{
                 {"ground", Theme::ground}, {"card", Theme::card},       {"cardEdge", Theme::cardEdge},
                 {"ink", Theme::ink},       {"inkSoft", Theme::inkSoft}, {"accent", Theme::accent},
                 {"raised", Theme::raised}, {"danger", Theme::danger},   {"hairline", Theme::hairline},
                 {"track", Theme::track},   {"green", Palette::green},   {"orange", Palette::orange},
                 {"blue", Palette::blue},   {"red", Palette::red},       {"grey", Palette::grey},
                 {"pane", Palette::ground}};
             std::vector<View> cells;
             for (const auto& [name, color] : tokens) cells.push_back(swatch(name, color));
             cells.push_back(VStack(HAlign::leading, 4,
                                    {RoundedRectangle(8).fill(Theme::brandGradient).frame(64, 36),
                                     Text("gradient").font(Palette::caption2Font).foregroundColor(Theme::inkSoft)}));
             return LazyVGrid({GridItem::adaptive(72, infinity, 10, Alignment::topLeading)}, cells, HAlign::leading,
                              12);
         }},
    };
    for (auto& s : widgetSections()) all.push_back(std::move(s));
    return all;
}

View sectionView(const Section& s) {
    return VStack(HAlign::leading, 12, {caption(s.title), s.content()})
        .padding(24)
        .frame({.width = 520, .alignment = Alignment::topLeading})
        .background(Fill(Theme::ground));
}

View page(const std::vector<Section>& all) {
    std::vector<View> blocks{View(Wordmark{}).padding(Edge::bottom, 4)};
    for (const auto& s : all) blocks.push_back(VStack(HAlign::leading, 12, {caption(s.title), s.content()}));
    return VStack(HAlign::leading, 28, blocks)
        .padding(28)
        .frame({.width = 520, .alignment = Alignment::topLeading})
        .background(Fill(Theme::ground));
}

}  // namespace gallery
