#include "Kestrane/views/capture/CaptureSettingsLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/Headline.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View wrapping(const View& text) { return text.fixedSize(false, true); }

/// A brand switch showing `on`; flipping it hands the new value to `change` and nothing else.
View switchRow(const std::string& title, const std::string& detail, bool on, const std::function<void(bool)>& change) {
    Binding<bool> isOn([on] { return on; },
                       [change](bool value) {
                           if (change) change(value);
                       });
    View label = VStack(HAlign::leading, 4,
                        {Text(title).font(Theme::bodySemiBoldFont).foregroundColor(Theme::ink),
                         wrapping(Text(detail).font(Theme::subheadFont).foregroundColor(Theme::inkSoft))});
    return Toggle(label, isOn).toggleStyle(BrandSwitchStyle{}).padding(20);
}

View cardDivider() { return Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::horizontal, 20); }

}  // namespace

View SoundWarning::body() const {
    return HStack(VAlign::firstTextBaseline, 8,
                  {SystemImage("exclamationmark.triangle.fill")
                       .font(Font::system(12, FontWeight::semibold))
                       .foregroundColor(Theme::danger),
                   wrapping(Text(text).font(Theme::subheadFont).foregroundColor(Theme::ink))})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .accessibilityElement(AccessibilityChildren::ignore)
        .accessibilityLabel(std::string("Warning: ") + text);
}

View CaptureSettingsLayout::body() const {
    const bool video = state.recordVideo;
    View sound = VStack(HAlign::leading, 0,
                        {switchRow("Include sound",
                                   "Off unless you turn it on. Uses the microphone while the video records.",
                                   state.includeSound, actions.setSound),
                         when(state.includeSound, View(SoundWarning{}).padding(EdgeInsets{-6, 20, 20, 20}))})
                     .disabled(!video)
                     .opacity(video ? 1.0 : 0.5);

    View switches = VStack(HAlign::center, 0,
                           {switchRow("Record a short video",
                                      "5 seconds after the photo. The screen says a video is being recorded, and with "
                                      "the computer's built-in camera, the green light is on.",
                                      video, actions.setVideo),
                            cardDivider(), sound, cardDivider(),
                            switchRow("Add location to alerts",
                                      "Where your computer was when it was unlocked, with a link to a map.",
                                      state.addLocation, actions.setLocation)})
                        .background(cardBackground(24));

    return VStack(
               HAlign::leading, 0,
               {Headline{"Video and location"},
                View(BodyText{"After the photo, Vestagon can record a short video of whoever unlocked your "
                              "computer, and "
                              "note where your computer was."})
                    .padding(Edge::top, 14),
                switches.padding(Edge::top, 20),
                when(state.problem.has_value(),
                     [&] {
                         return wrapping(Text(*state.problem).font(Theme::subheadFont).foregroundColor(Theme::danger))
                             .padding(Edge::top, 12);
                     }),
                wrapping(Text("The video and location are kept on this computer. The video leaves it only in "
                              "email alerts "
                              "and the encrypted web vault, if you turn those on; location goes into those too, and "
                              "into the notices your own devices get.")
                             .font(Theme::captionFont)
                             .foregroundColor(Theme::inkSoft))
                    .padding(Edge::top, 20)})
        .padding(28);
}

}  // namespace vestagon
