#include "Kestrane/views/extras/AlarmSettingsLayout.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/views/extras/ExtrasSwitchRow.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

std::string AlarmSettingsLayout::closingText(const std::string& proof, bool raisesVolume) {
    return "The alarm keeps sounding until you turn it off with " + proof + "." + " " +
           (raisesVolume ? "It plays at full volume, and your computer's volume goes back to how it was once you "
                           "turn the "
                           "alarm off."
                         : "It plays at your computer's volume as it is set, so keep the volume up.");
}

View AlarmSettingsLayout::body() const {
    std::vector<View> rows;
    auto add = [&rows](View row) {
        if (!rows.empty()) rows.push_back(extrasCardRule());
        rows.push_back(std::move(row));
    };
    if (state.hasBattery) {
        View row = ExtrasSwitchRow{
            unpluggedTitle, "Unplugging the power adapter sounds the alarm and takes a photo, as an unlock does.",
            state.unplugged, actions.setUnplugged};
        if (state.onBattery)
            row = VStack(
                HAlign::leading, 0,
                {row,
                 extrasWrappedText(batteryNote, Theme::subheadFont, Theme::ink).padding(EdgeInsets{-6, 20, 20, 20})});
        add(row);
    }
    if (state.hasLid)
        add(ExtrasSwitchRow{
            lidTitle,
            "Closing the lid sounds the alarm and takes a photo, which may be dark with the lid shut. If "
            "your computer sleeps, the alarm sounds again as it wakes.",
            state.lid, actions.setLid});
    add(ExtrasSwitchRow{stayAwakeTitle,
                        "Your computer won't sleep by itself while Vestagon is on. Closing the lid still sleeps it "
                        "unless it "
                        "is plugged into a display.",
                        state.stayAwake, actions.setStayAwake});
    add(ExtrasSwitchRow{unconfirmedTitle,
                        "After the same wait as the email alert, if nobody confirms the unlock was you. Never for an "
                        "unlock you confirm.",
                        state.unconfirmed, actions.setUnconfirmed});

    return VStack(HAlign::leading, 0,
                  {Headline{"Alarm"},
                   VStack(HAlign::leading, 0, std::move(rows)).background(cardBackground(24)).padding(Edge::top, 20),
                   extrasWrappedText(closingText(state.proof, state.raisesVolume), Theme::captionFont, Theme::inkSoft)
                       .padding(Edge::top, 20)})
        .padding(28);
}

}  // namespace vestagon
