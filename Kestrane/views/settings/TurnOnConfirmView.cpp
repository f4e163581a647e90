#include "Kestrane/views/settings/TurnOnConfirmView.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/Wordmark.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

std::string TurnOnConfirmView::sentence(bool recordVideo) {
    return std::string(
               "A widget or a link asked to turn Vestagon on. While it's on, anyone who unlocks this "
               "computer is ") +
           (recordVideo ? "photographed and filmed" : "photographed") + ".";
}

View TurnOnConfirmView::body(ViewContext& ctx) const {
    ctx.observe(*capture);
    auto run = [](const std::function<void()>& action) {
        return [action] {
            if (action) action();
        };
    };
    View page = VStack(
                    HAlign::leading, 0,
                    {Wordmark{}, View(Headline{"Turn on Vestagon?"}).padding(Edge::top, 20),
                     View(BodyText{sentence(capture->recordVideo())}).padding(Edge::top, 8),
                     View(PrimaryButton{"Turn on Vestagon", false, run(turnOn)})
                         .keyboardShortcut(KeyboardShortcut::defaultAction())
                         .padding(Edge::top, 24),
                     View(QuietButton{"Cancel", KeyboardShortcut::cancelAction(), run(cancel)}).padding(Edge::top, 2)})
                    .padding(28)
                    .frame({.width = 420})
                    .background(Fill(Theme::ground));
    return withAppearance(page);
}

}  // namespace vestagon
