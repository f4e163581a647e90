#include "Kestrane/settings/SettingsView.h"

#include "Kestrane/design/Appearance.h"
#include "Kestrane/settings/CantCheckSecretsView.h"
#include "Kestrane/settings/StoredKeys.h"
#include "Kestrane/settings/TurnOffSheet.h"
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
                return store.replacingUnreadablePIN.get() ? SettingsScreen::onboarding : SettingsScreen::cantCheckSecrets;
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

HomeView SettingsView::homeView() const {
    return HomeView{pages, homeServices ? homeServices() : HomeView::Services::live()};
}

View SettingsView::body(ViewContext& ctx) const {
    auto stored = ctx.state<std::shared_ptr<StoredKeys>>("stored", nullptr);
    if (!stored.get())
        stored.set(std::make_shared<StoredKeys>(defaults, std::vector<std::string>{onboardedKey, agreedVersionKey}));
    ctx.observe(*stored.get());
    ctx.observe(*store);
    ctx.observe(*liveTerms);
    auto showTurnOff = ctx.state<bool>("showTurnOff", false);
    auto refreshes = ctx.state<int>("refreshes", 0);
    auto probe = ctx.state<std::shared_ptr<Probe>>("probe", std::make_shared<Probe>());

    const bool onboarded = defaults->boolForKey(onboardedKey);
    const bool terms = needsTerms(defaults->stringForKey(agreedVersionKey), liveTerms->version.get(), *store);
    // The probe's value is kept in place: asking again is no reason to draw again.
    const std::string inputs = probeInputs(*store, refreshes.get());
    if (probe.get()->inputs != inputs || probe.get()->inputs.empty()) {
        probe.get()->inputs = inputs;
        probe.get()->canReplaceAnswer = store->canReplaceAnswer();
    }
    const SettingsScreen screen = settingsScreen(terms, onboarded, *store, probe.get()->canReplaceAnswer);

    std::shared_ptr<KestraneStore> s = store;
    std::shared_ptr<platform::Defaults> d = defaults;
    View content;
    switch (screen) {
        case SettingsScreen::terms:
            // The gate records the agreement; the stored keys redraw the root with the new choice.
            content = pages.termsGate ? pages.termsGate([d] { d->synchronize(); }) : EmptyView();
            break;
        case SettingsScreen::onboarding:
            content = pages.onboarding ? pages.onboarding(s->resumesOnboarding.get(),
                                                          [s, d] {
                                                              (void)d->setBool(onboardedKey, true);
                                                              s->endOnboarding();
                                                          })
                                       : EmptyView();
            break;
        case SettingsScreen::addAnswer:
            content = pages.addAnswer ? pages.addAnswer([s, d] {
                if (!d->boolForKey(onboardedKey) && !s->armed.get()) s->resumesOnboarding = true;
            })
                                      : EmptyView();
            break;
        case SettingsScreen::home:
            if (advancedPane && pages.advancedRoot) {
                SettingsView self = *this;
                content = pages.advancedRoot(*advancedPane, useSimpleView, [self] { return View(self.homeView()); });
            } else {
                // A program without the advanced window's screens shows the home view there too.
                content = homeView();
            }
            break;
        case SettingsScreen::cantCheckSecrets: content = CantCheckSecretsView{store}; break;
        case SettingsScreen::replaceAnswer:
            content = pages.replaceAnswer ? pages.replaceAnswer([] {}) : EmptyView();
            break;
    }

    View root = content;
    if (advancedPane && screen != SettingsScreen::home) {
        const bool offersSimple = screen == SettingsScreen::addAnswer || screen == SettingsScreen::cantCheckSecrets ||
                                  screen == SettingsScreen::replaceAnswer;
        View overlay = offersSimple ? View(Button(Text(useSimpleTitle).font(Palette::captionFont).foregroundColor(Theme::inkSoft),
                                                  [use = useSimpleView] {
                                                      if (use) use();
                                                  })
                                               .buttonStyle(ButtonStyle::plain)
                                               .padding(Edge::bottom, 16))
                                    : EmptyView();
        root = content.frame({.maxWidth = infinity, .maxHeight = infinity})
                   .background(Fill(Theme::ground))
                   .overlay(overlay, Alignment::bottom);
    }

    // ---- Turn-off request (advanced window) -------------------------------------------------------------
    const bool advancedWindow = advancedPane.has_value();
    auto serveTurnOff = [s, advancedWindow, showTurnOff] {
        if (!advancedWindow || !s->turnOffRequested.get()) return;
        s->turnOffRequested = false;
        if (s->armed.get()) showTurnOff.set(true);
    };
    root = root.sheet(showTurnOff, [s, showTurnOff] {
        return View(TurnOffSheet{s, [showTurnOff] { showTurnOff.set(false); }});
    });

    // ---- Refused turn-on --------------------------------------------------------------------------------
    const auto refusal = store->turnOnRefused.get();
    Binding<bool> refused([s] { return s->turnOnRefused.get().has_value(); },
                          [s](bool shown) {
                              if (!shown) s->turnOnRefused = std::nullopt;
                          });
    auto tryAgain = [s, refreshes] {
        platform::spawn([s, refreshes]() -> platform::Async<void> {
            auto reading = s->readSecretsAgain();
            co_await reading;
            refreshes.set(refreshes.get() + 1);
            s->turnOnRefused = std::nullopt;
            if (s->pinState.get() == Presence::present && s->secretAnswerState.get() == Presence::present)
                s->turnOn(ArmSource::owner());
        });
    };
    root = root.alert(refusedTitle, refused,
                      {AlertButton{"Try again", ButtonRole::none, tryAgain},
                       AlertButton{"OK", ButtonRole::cancel, [s] { s->turnOnRefused = std::nullopt; }}},
                      refusal);

    // ---- Each showing -----------------------------------------------------------------------------------
    std::shared_ptr<LiveTerms> live = liveTerms;
    root = root.onChange<bool>(store->turnOffRequested.get(), [serveTurnOff](const bool&, const bool&) { serveTurnOff(); })
               .onAppear(serveTurnOff)
               .task([s, d, live, refreshes]() -> platform::Async<void> {
                   s->refreshSecretStates();
                   refreshes.set(refreshes.get() + 1);
                   if (s->pinState.get() == Presence::present && s->secretAnswerState.get() == Presence::present &&
                       !d->boolForKey(onboardedKey) && !s->onboardingUnderWay.get() && !s->resumesOnboarding.get())
                       (void)d->setBool(onboardedKey, true);
                   auto refreshing = live->refresh(false);
                   co_await refreshing;
               });
    return withAppearance(root);
}

}  // namespace vestagon
