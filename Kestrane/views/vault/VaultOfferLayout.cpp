#include "Kestrane/views/vault/VaultOfferLayout.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/BodyText.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/design/PrimaryButton.h"
#include "Kestrane/design/QuietButton.h"
#include "Kestrane/design/Wordmark.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

View VaultOfferLayout::body() const {
    View problem = state.problem ? Text(*state.problem)
                                       .font(Theme::captionFont)
                                       .foregroundColor(Theme::danger)
                                       .fixedSize(false, true)
                                       .padding(Edge::top, 12)
                                 : EmptyView();
    View content = VStack(
        HAlign::leading, 0,
        {Wordmark{}, View(Headline{"Keep your photos and videos in your web vault."}).padding(Edge::top, 24),
         View(BodyText{"Each photo and video is encrypted on this computer before it's uploaded, and only you can "
                       "open it, "
                       "from any browser. You can mark each unlock as you or not you there."})
             .padding(Edge::top, 12),
         View(BodyText{"Setting it up takes about two minutes in your browser."}).padding(Edge::top, 8), problem,
         View(PrimaryButton{state.busy ? "Opening your browser" : "Set up my vault", state.busy, actions.setUp})
             .padding(Edge::top, 24),
         View(QuietButton{"Not now", KeyboardShortcut::cancelAction(), actions.close}).padding(Edge::top, 6),
         Text("You can set it up any time in Settings, Web vault.")
             .font(Theme::captionFont)
             .foregroundColor(Theme::inkSoft)
             .fixedSize(false, true)
             .padding(Edge::top, 6)});
    return withAppearance(content.padding(28).frame({.width = 420}).background(Fill(Theme::ground)));
}

}  // namespace vestagon
