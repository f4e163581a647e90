#include "Kestrane/views/settings/CantReadBanner.h"

#include "Kestrane/design/Backgrounds.h"
#include "Kestrane/design/SecondaryButton.h"
#include "shared/Theme.h"

namespace vestagon {

using namespace platform::ui;

namespace {

View wrapped(const std::string& text, const Color& color) {
    return Text(text).font(Theme::subheadFont).foregroundColor(color).fixedSize(false, true);
}

}  // namespace

std::string unreadableHint(bool keychainUnreadable) {
    if (!keychainUnreadable) return "Try again.";
    return "Your keyring keeps them, and it didn't let Vestagon read them. Your desktop will ask, maybe more than "
           "once, for your keyring's password (usually your login password). That window is your desktop's own: "
           "type the password there.";
}

void readSecretsAgainSoon(const std::shared_ptr<KestraneStore>& store) {
    platform::spawn([store]() -> platform::Async<void> {
        auto reading = store->readSecretsAgain();
        co_await reading;
    });
}

View bannerCard(std::vector<View> rows) {
    return VStack(HAlign::leading, 8, std::move(rows))
        .padding(20)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(cardBackground(24));
}

std::string CantReadBanner::headline(int unreadable) {
    switch (unreadable) {
        case 0: return "Vestagon can't read your PIN right now.";
        case 1: return "Vestagon can't read your secret answer right now.";
        default: return "Vestagon can't read your PIN and secret answer right now.";
    }
}

View CantReadBanner::body(ViewContext& ctx) const {
    ctx.observe(*store);
    std::vector<View> rows{Text(headline(store->unreadableSecrets()))
                               .font(Theme::bodySemiBoldFont)
                               .foregroundColor(Theme::ink)
                               .fixedSize(false, true),
                           wrapped(unreadableHint(store->keychainUnreadable()), Theme::inkSoft)};
    if (auto still = store->stillCantRead.get()) rows.push_back(wrapped(*still, Theme::inkSoft));
    const bool asking = store->askingAgain.get();
    rows.push_back(View(SecondaryButton{asking ? "Waiting for your desktop" : "Try again",
                                        [s = store] { readSecretsAgainSoon(s); }})
                       .disabled(asking));
    return bannerCard(std::move(rows));
}

}  // namespace vestagon
