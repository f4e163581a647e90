#include "Kestrane/views/settings/SilencedAlertView.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/BrandSwitchStyle.h"
#include "Kestrane/design/Headline.h"
#include "Kestrane/views/owner/OwnerGate.h"
#include "Kestrane/views/settings/SettingText.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View switchRow(SettingText label, bool on, std::function<void(bool)> set) {
    Binding<bool> value([on] { return on; }, std::move(set));
    return Toggle(View(std::move(label)), value).toggleStyle(BrandSwitchStyle{}).padding(20);
}

/// Runs `action` at once while the guard is off; while it is on, only after the owner proof.
void guarded(const KestraneStore& store, const char* reason, const char* subtitle,
             Binding<std::optional<OwnerAction>> ownerFor, std::function<void()> action) {
    if (!store.armed.get()) {
        action();
        return;
    }
    platform::spawn(
        [reason, subtitle, ownerFor = std::move(ownerFor), action = std::move(action)]() -> platform::Async<void> {
            auto asking = askOwnerThenRun(reason, subtitle, ownerFor, action);
            co_await asking;
        });
}

constexpr StateKey<std::optional<OwnerAction>> kOwnerFor{"ownerFor"};
constexpr StateKey<int> kDrawn{"drawn"};
constexpr StateKey<std::shared_ptr<std::vector<platform::AnyCancellable>>> kFollowing{"following"};

}  // namespace

View SilencedAlertView::body(ViewContext& ctx) const {
    ctx.observe(*store);
    if (account) ctx.observe(*account);
    auto ownerFor = ctx.state(kOwnerFor, std::nullopt);
    // The watch publishes its switches without being observable: follow them for as long as the page shows.
    auto drawn = ctx.state(kDrawn, 0);
    auto following = ctx.state(kFollowing, nullptr);
    if (watch && !following.get()) {
        auto subs = std::make_shared<std::vector<platform::AnyCancellable>>();
        auto again = [drawn](bool) { drawn.set(drawn.get() + 1); };
        subs->push_back(watch->sendsWhenSilenced.publisher().dropFirst().sink(again));
        subs->push_back(watch->includesFirstPhoto.publisher().dropFirst().sink(again));
        following.set(subs);
    }

    const bool backstop = watch && watch->sendsWhenSilenced.get();
    const bool photo = backstop && watch->includesFirstPhoto.get();
    std::shared_ptr<AlertWatch> w = watch;
    std::shared_ptr<KestraneStore> s = store;
    auto setBackstop = [w, s, ownerFor](bool on) {
        if (!w) return;
        if (on) {
            w->setSendsWhenSilenced(true);
            return;
        }
        guarded(*s, "Stop the alert if Vestagon is silenced",
                "To stop the alert if Vestagon is silenced while it's on.", ownerFor,
                [w] { w->setSendsWhenSilenced(false); });
    };
    auto setPhoto = [w, s, ownerFor](bool on) {
        if (!w || !w->sendsWhenSilenced.get()) return;
        if (on)
            guarded(*s, "Include the first photo", "To include the first photo in that alert while Vestagon is on.",
                    ownerFor, [w] { w->setIncludesFirstPhoto(true); });
        else
            guarded(*s, "Stop including the first photo", "To stop including the first photo while Vestagon is on.",
                    ownerFor, [w] { w->setIncludesFirstPhoto(false); });
    };

    View card = VStack(HAlign::center, 0,
                       {switchRow({backstopTitle,
                                   "If your computer is switched off, loses its connection or Vestagon is "
                                   "force-quit during "
                                   "an unlock, our service sends the alert for you: by email if you have email alerts "
                                   "on, and as a notice on your other computers signed in with the same email."},
                                  backstop, setBackstop)
                            .disabled(!watch),
                        Rectangle().fill(Theme::cardEdge).frame({.height = 1}).padding(Edge::horizontal, 20),
                        switchRow({photoTitle,
                                   "The photo is held encrypted for a few minutes only, used to send the one alert, "
                                   "then deleted. Apart from the photos and videos in your email alerts, this is the "
                                   "only time our service can open one of your photos."},
                                  photo, setPhoto)
                            .disabled(!backstop)
                            .opacity(backstop ? 1.0 : 0.5)})
                    .background(cardBackground(24));

    const bool signedIn = account && account->isSignedIn();
    View page = VStack(HAlign::leading, 0,
                       {Headline{"If Vestagon is silenced"}, card.padding(Edge::top, 20),
                        when(!signedIn,
                             [] {
                                 return Text(signInNote)
                                     .font(Theme::subheadFont)
                                     .foregroundColor(Theme::inkSoft)
                                     .fixedSize(false, true)
                                     .padding(Edge::top, 14);
                             })})
                    .padding(28);
    View scroll = ScrollView(page, true, true).frame(460, 520).background(Fill(Theme::ground));
    return withAppearance(scroll).modifier(OwnerGate{ownerFor});
}

}  // namespace vestagon
