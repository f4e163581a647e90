#include "Kestrane/views/settings/SettingsView.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/views/settings/CantCheckSecretsView.h"
#include "Kestrane/views/settings/StoredKeys.h"
#include "Kestrane/views/settings/TurnOffSheet.h"
#include "shared/Palette.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;
using Presence = KeychainPresence;

namespace {

/// The keychain probe of the screen choice and the inputs it was asked for.
struct Probe {
    std::string inputs;
    bool canReplaceAnswer = false;
};

/// What the answer-replacement probe depends on; a refresh bumps `refreshes`.
std::string probeInputs(const KestraneStore& store, int refreshes) {
    return std::to_string(static_cast<int>(store.pinState.get())) + "/" +
           std::to_string(static_cast<int>(store.secretAnswerState.get())) + "/" +
           std::to_string(store.answerUnreadable.get()) + "/" + std::to_string(store.askingAgain.get()) + "/" +
           std::to_string(refreshes);
}

}  // namespace

bool needsTerms(const std::optional<std::string>& agreed, const std::optional<std::string>& live,
                const KestraneStore& store) {
    if (!agreed) return true;
    if (*agreed == newerTermsVersion(builtInTermsVersion, live)) return false;
    if (store.armed.get()) return false;
    return !store.onboardingUnderWay.get();
}

SettingsScreen settingsScreen(bool terms, bool onboarded, const KestraneStore& store, bool canReplaceAnswer) {
    if (terms) return SettingsScreen::terms;
    if (store.onboardingUnderWay.get()) return SettingsScreen::onboarding;
    if (store.armed.get()) return SettingsScreen::home;
    if (store.resumesOnboarding.get()) return SettingsScreen::onboarding;
    if (!onboarded) {
        switch (store.pinState.get()) {
            case Presence::absent: return SettingsScreen::onboarding;
            case Presence::unknown:
                return store.replacingUnreadablePIN.get() ? SettingsScreen::onboarding
                                                          : SettingsScreen::cantCheckSecrets;
            case Presence::present: break;
        }
    }
    switch (store.secretAnswerState.get()) {
        case Presence::absent: return SettingsScreen::addAnswer;
        case Presence::unknown: return canReplaceAnswer ? SettingsScreen::replaceAnswer : SettingsScreen::home;
        case Presence::present: break;
    }
    return SettingsScreen::home;
}

SettingsScreen settingsScreen(bool terms, bool onboarded, const KestraneStore& store) {
    return settingsScreen(terms, onboarded, store, store.canReplaceAnswer());
}

SettingsView SettingsView::simple(SettingsPages pages) {
    SettingsView view;
    view.pages = std::move(pages);
    return view;
}

SettingsView SettingsView::advanced(SettingsPages pages, MainPane pane, std::function<void()> useSimpleView) {
    SettingsView view;
    view.pages = std::move(pages);
    view.advancedPane = pane;
    view.useSimpleView = std::move(useSimpleView);
    return view;
}

HomeView SettingsView::homeView() const { return HomeView{pages, homeParts()}; }

namespace {

constexpr StateKey<std::shared_ptr<StoredKeys>> kStored{"stored"};
constexpr StateKey<bool> kShowTurnOff{"showTurnOff"};
constexpr StateKey<int> kRefreshes{"refreshes"};
constexpr StateKey<std::shared_ptr<Probe>> kProbe{"probe"};

/// The stored keys the choice reads, the store and the live terms.
void observeSources(ViewContext& ctx, const SettingsView& root) {
    auto stored = ctx.state(kStored, nullptr);
    if (!stored.get()) {
        std::vector<std::string> keys{SettingsView::onboardedKey, SettingsView::agreedVersionKey};
        stored.set(std::make_shared<StoredKeys>(root.defaults, std::move(keys)));
    }
    ctx.observe(*stored.get());
    ctx.observe(*root.store);
    ctx.observe(*root.liveTerms);
}

/// The screen to show now; the keychain is asked only when an input of the answer probe changed.
SettingsScreen chosenScreen(ViewContext& ctx, const SettingsView& root, int refreshes) {
    const KestraneStore& store = *root.store;
    auto probe = ctx.state(kProbe, std::make_shared<Probe>());
    const bool onboarded = root.defaults->boolForKey(SettingsView::onboardedKey);
    const bool terms = needsTerms(root.defaults->stringForKey(SettingsView::agreedVersionKey),
                                  root.liveTerms->version.get(), store);
    // The probe's value is kept in place: asking again is no reason to draw again.
    const std::string inputs = probeInputs(store, refreshes);
    if (probe.get()->inputs != inputs || probe.get()->inputs.empty()) {
        probe.get()->inputs = inputs;
        probe.get()->canReplaceAnswer = store.canReplaceAnswer();
    }
    return settingsScreen(terms, onboarded, store, probe.get()->canReplaceAnswer);
}

View screenContent(const SettingsView& root, SettingsScreen screen) {
    const SettingsPages& pages = root.pages;
    std::shared_ptr<KestraneStore> s = root.store;
    std::shared_ptr<platform::Defaults> d = root.defaults;
    switch (screen) {
        case SettingsScreen::terms:
            // The gate records the agreement; the stored keys redraw the root with the new choice.
            return pages.termsGate ? pages.termsGate([d] { d->synchronize(); }) : EmptyView();
        case SettingsScreen::onboarding:
            return pages.onboarding ? pages.onboarding(s->resumesOnboarding.get(),
                                                       [s, d] {
                                                           (void)d->setBool(SettingsView::onboardedKey, true);
                                                           s->endOnboarding();
                                                       })
                                    : EmptyView();
        case SettingsScreen::addAnswer:
            return pages.addAnswer ? pages.addAnswer([s, d] {
                if (!d->boolForKey(SettingsView::onboardedKey)) s->resumeOnboardingLater();
            })
                                   : EmptyView();
        case SettingsScreen::home:
            if (root.advancedPane && pages.advancedRoot)
                return pages.advancedRoot(*root.advancedPane, root.useSimpleView, [root] {
                    HomeView home = root.homeView();
                    home.fillsPane = true;
                    return View(std::move(home));
                });
            // A program without the advanced window's screens shows the home view there too.
            return root.homeView();
        case SettingsScreen::cantCheckSecrets: return CantCheckSecretsView{s};
        case SettingsScreen::replaceAnswer: return pages.replaceAnswer ? pages.replaceAnswer([] {}) : EmptyView();
    }
    return EmptyView();
}

/// In the advanced window a screen other than home fills the window, with a way to the simple view where
/// that screen offers one.
View inWindow(const SettingsView& root, View content, SettingsScreen screen) {
    if (!root.advancedPane || screen == SettingsScreen::home) return content;
    const bool offersSimple = screen == SettingsScreen::addAnswer || screen == SettingsScreen::cantCheckSecrets ||
                              screen == SettingsScreen::replaceAnswer;
    auto useSimple = [use = root.useSimpleView] {
        if (use) use();
    };
    View overlay =
        offersSimple
            ? View(Button(Text(SettingsView::useSimpleTitle).font(Palette::captionFont).foregroundColor(Theme::inkSoft),
                          useSimple)
                       .buttonStyle(ButtonStyle::plain)
                       .padding(Edge::bottom, 16))
            : EmptyView();
    return content.frame({.maxWidth = infinity, .maxHeight = infinity})
        .background(Fill(Theme::ground))
        .overlay(overlay, Alignment::bottom);
}

/// The alert of a refused turn-on; "Try again" reads the secrets again and turns on when both are there.
View withRefusedTurnOn(const View& root, const std::shared_ptr<KestraneStore>& s, Binding<int> refreshes) {
    const auto refusal = s->turnOnRefused.get();
    Binding<bool> refused([s] { return s->turnOnRefused.get().has_value(); },
                          [s](bool shown) {
                              if (!shown) s->dismissTurnOnRefusal();
                          });
    auto tryAgain = [s, refreshes = std::move(refreshes)] {
        platform::spawn([s, refreshes]() -> platform::Async<void> {
            auto reading = s->readSecretsAgain();
            co_await reading;
            refreshes.set(refreshes.get() + 1);
            s->dismissTurnOnRefusal();
            if (s->pinState.get() == Presence::present && s->secretAnswerState.get() == Presence::present)
                s->turnOn(ArmSource::owner());
        });
    };
    return root.alert(SettingsView::refusedTitle, refused,
                      {AlertButton{"Try again", ButtonRole::none, tryAgain},
                       AlertButton{"OK", ButtonRole::cancel, [s] { s->dismissTurnOnRefusal(); }}},
                      refusal);
}

/// Each showing: the secret states read again, "onboarded" recorded once both secrets are there outside
/// the onboarding, and the live terms refreshed.
std::function<platform::Async<void>()> refreshOnShowing(const SettingsView& root, Binding<int> refreshes) {
    return [s = root.store, d = root.defaults, live = root.liveTerms,
            refreshes = std::move(refreshes)]() -> platform::Async<void> {
        auto reading = s->readSecretStates();
        co_await reading;
        refreshes.set(refreshes.get() + 1);
        if (s->pinState.get() == Presence::present && s->secretAnswerState.get() == Presence::present &&
            !d->boolForKey(SettingsView::onboardedKey) && !s->onboardingUnderWay.get() && !s->resumesOnboarding.get())
            (void)d->setBool(SettingsView::onboardedKey, true);
        auto refreshing = live->refresh(false);
        co_await refreshing;
    };
}

}  // namespace

View SettingsView::body(ViewContext& ctx) const {
    observeSources(ctx, *this);
    auto showTurnOff = ctx.state(kShowTurnOff, false);
    auto refreshes = ctx.state(kRefreshes, 0);
    const SettingsScreen screen = chosenScreen(ctx, *this, refreshes.get());
    View root = inWindow(*this, screenContent(*this, screen), screen);

    // The advanced window serves the turn-off request; the home view does it in the simple one.
    auto serveTurnOff = servingTurnOff(store, advancedPane.has_value(), showTurnOff);
    root = root.sheet(showTurnOff, [s = store, showTurnOff] {
        return View(TurnOffSheet{s, [showTurnOff] { showTurnOff.set(false); }});
    });
    root = withRefusedTurnOn(root, store, refreshes)
               .onChange<bool>(store->turnOffRequested.get(),
                               [serveTurnOff](const bool&, const bool&) { serveTurnOff(); })
               .onAppear(serveTurnOff)
               .task(refreshOnShowing(*this, refreshes));
    return withAppearance(root);
}

}  // namespace vestagon
