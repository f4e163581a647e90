#include "Kestrane/views/owner/FingerprintStep.h"

#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View biometricCheckingRow(const std::string& biometryName) {
    return HStack(VAlign::center, 10,
                  {ProgressView().controlSize(ControlSize::small),
                   Text("Checking " + biometryName).font(Theme::bodyFont).foregroundColor(Theme::inkSoft)})
        .frame({.maxWidth = infinity})
        .frame({.height = 44});
}

View FingerprintStep::body() const {
    View choice = checking ? biometricCheckingRow(biometryName)
                           : VStack(HAlign::center, 0,
                                    {PrimaryButton{buttonTitle, false, run},
                                     View(QuietButton{fallbackTitle, std::nullopt, skip}).padding(Edge::top, 2)});
    return VStack(HAlign::leading, 0,
                  {Headline{title}, View(BodyText{detail}).padding(Edge::top, 8), Spacer(20), choice,
                   when(static_cast<bool>(cancel), [&] {
                       return QuietButton{"Cancel", KeyboardShortcut::cancelAction(), cancel};
                   })});
}

}  // namespace vestagon
