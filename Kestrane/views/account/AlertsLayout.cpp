#include "Kestrane/views/account/AlertsLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/Headline.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View AlertsLayout::body() const {
    View block;
    if (state.email) {
        auto changed = actions.switchChanged;
        Binding<bool> isOn([on = state.wantsAlerts] { return on; },
                           [changed](bool value) {
                               if (changed) changed(value);
                           });
        View label = VStack(HAlign::leading, 4,
                            {Text(state.recordVideo ? "Email me the photos and video" : "Email me the photos")
                                 .font(Theme::bodySemiBoldFont)
                                 .foregroundColor(Theme::ink),
                             Text("To " + *state.email).font(Theme::subheadFont).foregroundColor(Theme::inkSoft)});
        block = Toggle(label, isOn)
                    .toggleStyle(BrandSwitchStyle{})
                    .padding(20)
                    .background(cardBackground(24))
                    .padding(Edge::top, 20);
    } else {
        block = VStack(HAlign::leading, 0,
                       {Text(signInLine)
                            .font(Theme::bodySemiBoldFont)
                            .foregroundColor(Theme::ink)
                            .fixedSize(false, true)
                            .padding(EdgeInsets{20, 0, 14, 0}),
                        signIn});
    }
    return VStack(HAlign::leading, 0,
                  {Headline{"Email alerts"}, View(BodyText{explanation}).padding(Edge::top, 14), block,
                   Text(providerNote)
                       .font(Theme::captionFont)
                       .foregroundColor(Theme::inkSoft)
                       .fixedSize(false, true)
                       .padding(Edge::top, 20)})
        .padding(28);
}

}  // namespace vestagon
